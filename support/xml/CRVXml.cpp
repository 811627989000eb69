#include "support/xml/CRVXml.h"

#include "platform/files/Files.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "support/xml/CBlowFish.h"
#include "support/xml/XPathNamespaces.h"
#include "support/xml/XmlParse.h"

#include <new>

namespace {

constexpr const char* kOpenName = "CRVXml::OpenXmlFile";
// Plain XML files larger than this are not ours.
constexpr std::size_t kMaxPlainFile = 512u * 1024u * 1024u;
// Key buffers hold 1,024 characters.
constexpr std::size_t kKeyCapacity = 1024;
constexpr std::uint32_t kOutOfMemory = 0x8007000E;

std::string EffectiveKey(const char* key) {
  return key != nullptr ? textutil::TruncateToCapacity(key, kKeyCapacity) : RV_XmlDefaultKey();
}

} // namespace

RVXmlDocument RVXmlDocument::Create() {
  try {
    return RVXmlDocument(std::make_shared<RVXmlDocumentData>());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

CRVXml::CRVXml() = default;
CRVXml::~CRVXml() = default;

bool CRVXml::CreateXmlFile(const char* path, const char* content, int deleteFirst, bool utf16) {
  if (path == nullptr || content == nullptr) return false;
  try {
    platform::files::FileAttributeGuard guard(path);
    if (deleteFirst == 1 && platform::files::Exists(path) && !platform::files::DeleteFile(path)) {
      TracePrint(2, RVDEBUG_CTX_ALL, "CreateXmlFile() Delete %s - FAIL\n", path);
    }
    const std::string bytes = utf16 ? textutil::Utf8ToUtf16LeFile(content) : content;
    std::string error;
    if (!platform::files::WriteFileAtomic(path, bytes, 0666, &error)) {
      TracePrint(2, RVDEBUG_CTX_ALL, "CreateXmlFile() CreateFile %s - FAIL\n", path);
      return false;
    }
    guard.Release();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

namespace {

template <class Parse>
RVXmlDocument LoadWith(Parse&& parse, std::string* error) {
  RVXmlDocument doc = RVXmlDocument::Create();
  try {
    if (doc) return parse(doc.Doc()) ? doc : RVXmlDocument();
  } catch (const std::bad_alloc&) {
  }
  if (error != nullptr) *error = "out of memory";
  return {};
}

} // namespace

RVXmlDocument CRVXml::LoadXmlText(std::string_view text, std::string* error) {
  return LoadWith([&](pugi::xml_document& d) { return rvxml::ParseXmlUtf8(d, text, error); }, error);
}

RVXmlDocument CRVXml::LoadXmlData(std::string_view bytes, std::string* error, bool keepWhitespace) {
  return LoadWith(
      [&](pugi::xml_document& d) { return rvxml::ParseXmlBytes(d, bytes, error, keepWhitespace); },
      error);
}

RVXmlDocument CRVXml::LoadXmlFile(const char* path, std::size_t maxBytes, std::string* error, bool* readFailed,
                                  bool keepWhitespace) {
  if (readFailed != nullptr) *readFailed = false;
  if (path == nullptr) return {};
  return LoadWith(
      [&](pugi::xml_document& d) {
        // Handed to the document by the parse; freed here only when the read fails.
        char* buffer = nullptr;
        const auto allocate = [&buffer](std::size_t n) {
          buffer = static_cast<char*>(pugi::get_memory_allocation_function()(n > 0 ? n : 1));
          if (buffer == nullptr) throw std::bad_alloc();
          return buffer;
        };
        std::size_t size = 0;
        if (!platform::files::ReadFileInto(path, maxBytes, allocate, size, error)) {
          if (buffer != nullptr) pugi::get_memory_deallocation_function()(buffer);
          if (readFailed != nullptr) *readFailed = true;
          return false;
        }
        return rvxml::ParseXmlBuffer(d, buffer, size, error, keepWhitespace);
      },
      error);
}

RVXmlDocument CRVXml::OpenXmlFile(const char* path, const char* requiredNode, bool encrypted,
                                  const char* key, const char* namespaces) {
  if (path == nullptr) return {};
  CRVTraceFunction trace(7, RVDEBUG_CTX_ALL, kOpenName, path);
  if (!platform::files::Exists(path)) return {};

  RVXmlDocument doc = RVXmlDocument::Create();
  if (!doc) {
    TracePrint(2, RVDEBUG_CTX_ALL,
               "%s() FAILED with 0x%08X in pXMLDoc.CreateInstance(__uuidof(DOMDocument40))\n",
               kOpenName, kOutOfMemory);
    return {};
  }
  try {
    if (!encrypted) {
      std::string bytes;
      if (!platform::files::ReadFile(path, bytes, kMaxPlainFile)) return {};
      if (!rvxml::ParseXmlBytes(doc.Doc(), bytes, nullptr)) return {};
    } else {
      std::string keyText = EffectiveKey(key);
      // A key is never written to the log: only whether it is the default one.
      const char* keyName = RV_IsDefaultXmlKey(keyText) ? "PSD" : "MS";
      TracePrint(5, RVDEBUG_CTX_ALL, "%s() uses %s key\n", kOpenName, keyName);
      std::optional<std::string> text = CBlowFish::DecryptFile2Bstr(path, keyText.c_str());
      if (!text) {
        TracePrint(2, RVDEBUG_CTX_ALL, "%s() FAILED in CBlowFish::DecryptFile2Bstr(%s)\n", kOpenName,
                   keyName);
        return {};
      }
      if (!rvxml::ParseXmlUtf8(doc.Doc(), *text, nullptr)) {
        TracePrint(2, RVDEBUG_CTX_ALL, "%s() FAILED in pXMLDoc->loadXML()\n", kOpenName);
        return {};
      }
    }

    if (namespaces != nullptr) {
      const bool ok = rvxml::ParseSelectionNamespaces(namespaces, doc.Data()->selectionNamespaces);
      TracePrint(ok ? 5 : 2, RVDEBUG_CTX_ALL, "%s() Set 'SelectionNamespaces' to %s\n", kOpenName,
                 namespaces);
      if (!ok) return {};
    }
  } catch (const std::bad_alloc&) {
    TracePrint(2, RVDEBUG_CTX_ALL,
               "%s() FAILED with 0x%08X in pXMLDoc.CreateInstance(__uuidof(DOMDocument40))\n",
               kOpenName, kOutOfMemory);
    return {};
  }

  if (requiredNode != nullptr && !SelectSingleNode(doc, requiredNode)) {
    TracePrint(2, RVDEBUG_CTX_ALL, "%s() FAILED in SelectSingleNoder(%s)\n", kOpenName,
               requiredNode);
    return {};
  }
  return doc;
}

bool CRVXml::GetXmlText(const RVXmlDocument& doc, std::string& text) {
  if (!doc) return false;
  try {
    text = rvxml::SerializeXml(doc.Doc());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CRVXml::SaveXmlFile(const RVXmlDocument& doc, const char* path, bool encrypted,
                         const char* key) {
  if (!doc || path == nullptr) return false;
  std::string text;
  if (!GetXmlText(doc, text)) return false;
  try {
    if (encrypted) {
      const std::string keyText = EffectiveKey(key);
      return CBlowFish::EncryptBstr2File(keyText.c_str(), text.c_str(), path) == 1;
    }
    platform::files::FileAttributeGuard guard(path);
    std::string error;
    if (!platform::files::WriteFileAtomic(path, text, 0666, &error)) {
      TracePrint(2, RVDEBUG_CTX_ALL, "CRVXml::SaveXmlFile() Write %s - FAILED (%s)\n", path,
                 error.c_str());
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
