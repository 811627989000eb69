#include "ui/Template.h"

#include <map>
#include <memory>
#include <mutex>

namespace ui {
namespace {

struct Registry {
  std::mutex mutex;
  // Held by pointer so a FindTemplate result survives registrations of other numbers.
  std::map<int, std::unique_ptr<DialogTemplate>> templates;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Our dialog font is about 7 pixels wide per average character and 14 high; a
// dialog unit is a quarter of the width and an eighth of the height.
constexpr int kBaseUnitX = 7;
constexpr int kBaseUnitY = 14;

} // namespace

void RegisterTemplate(DialogTemplate dialogTemplate) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const int number = dialogTemplate.number;
  r.templates[number] = std::make_unique<DialogTemplate>(std::move(dialogTemplate));
}

const DialogTemplate* FindTemplate(int number) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.templates.find(number);
  return it == r.templates.end() ? nullptr : it->second.get();
}

int DialogUnitsToPixelsX(int units) { return (units * kBaseUnitX + 2) / 4; }
int DialogUnitsToPixelsY(int units) { return (units * kBaseUnitY + 4) / 8; }

} // namespace ui
