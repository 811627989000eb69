// Shared handles of XML documents and their nodes. A node handle keeps its
// document alive; an empty handle stands for "none".
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One parsed document and what the wrapper remembers about it.
struct RVXmlDocumentData {
  pugi::xml_document doc;
  // Prefix -> namespace URI pairs given as "SelectionNamespaces" when opening.
  std::vector<std::pair<std::string, std::string>> selectionNamespaces;
};

class RVXmlNode;

class RVXmlDocument {
public:
  RVXmlDocument() = default;
  explicit RVXmlDocument(std::shared_ptr<RVXmlDocumentData> data) : m_data(std::move(data)) {}

  // A new, empty document; none when memory runs out.
  static RVXmlDocument Create();

  explicit operator bool() const { return m_data != nullptr; }
  pugi::xml_document& Doc() const { return m_data->doc; }
  const std::shared_ptr<RVXmlDocumentData>& Data() const { return m_data; }

  RVXmlNode Node() const;             // the document node itself
  RVXmlNode DocumentElement() const;  // the root element, or none

private:
  std::shared_ptr<RVXmlDocumentData> m_data;
};

class RVXmlNode {
public:
  RVXmlNode() = default;
  // None when either part is empty.
  RVXmlNode(std::shared_ptr<RVXmlDocumentData> data, pugi::xml_node node)
      : m_data(node ? std::move(data) : nullptr), m_node(m_data ? node : pugi::xml_node()) {}

  explicit operator bool() const { return m_data != nullptr && m_node; }
  pugi::xml_node Get() const { return m_node; }
  RVXmlDocument Document() const { return RVXmlDocument(m_data); }
  const std::shared_ptr<RVXmlDocumentData>& Data() const { return m_data; }

  // Another node of the same document (for walking with pugixml directly).
  RVXmlNode Wrap(pugi::xml_node other) const { return RVXmlNode(m_data, other); }

  std::string Name() const { return m_node.name(); }
  // The text of the node's first text child (an element's text content).
  std::string Text() const { return m_node.text().get(); }

  friend bool operator==(const RVXmlNode& a, const RVXmlNode& b) {
    return a.m_data == b.m_data && a.m_node == b.m_node;
  }

private:
  std::shared_ptr<RVXmlDocumentData> m_data;
  pugi::xml_node m_node;
};

inline RVXmlNode RVXmlDocument::Node() const {
  return m_data ? RVXmlNode(m_data, m_data->doc) : RVXmlNode();
}

inline RVXmlNode RVXmlDocument::DocumentElement() const {
  return m_data ? RVXmlNode(m_data, m_data->doc.document_element()) : RVXmlNode();
}
