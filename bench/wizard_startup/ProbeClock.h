// What both probes do when their first window is shown: print the time since the
// driver started them (LUMO_PROBE_T0, CLOCK_MONOTONIC in ns) and end at once, so
// the peak memory the driver reads is the peak up to that moment.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

class FirstShowExit : public QObject {
public:
  // `name`: the object name of the window to wait for; empty = any window.
  explicit FirstShowExit(const char* name) : m_pName(name) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        (m_pName[0] == '\0' || watched->objectName() == m_pName)) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const char* t0 = std::getenv("LUMO_PROBE_T0");
      const long long start = t0 ? std::atoll(t0) : 0;
      std::printf("shown_ns=%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec - start);
      std::fflush(stdout);
      std::_Exit(0);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  const char* m_pName;
};
