#pragma once
#include "BQVDataset.h"
#include <cstdint>
#include <memory>
#include <string>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMImplementation;
class DOMLSParser;
class DOMNode;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

class QVXMLDataElement;

// The XML library's start and end, counted: each user calls the first once and the
// second once. Safe from any thread (content indexes are read and written off the main
// thread), as the library's own counter is not.
void QVXMLPlatformInitialize();
void QVXMLPlatformTerminate();

// An XML document held in memory. A tag address names a path of elements
// below the root element, each step by name and by index among same-named
// siblings; the last step of a read also matches an attribute. Values are the
// elements' texts, UTF-8 in memory. A document made here has a root named
// after the file and is written in ISO-8859-1; a loaded one is written back in
// the encoding it declared. Nothing is written unless save is called.
class QVXMLDataset : public BQVDataset {
public:
  // An empty name gives a dataset without document; the file is not touched.
  explicit QVXMLDataset(const TQVFilename& name);
  QVXMLDataset(const QVXMLDataset&) = delete;
  QVXMLDataset& operator=(const QVXMLDataset&) = delete;
  ~QVXMLDataset() override;

  void load(const TQVString& fileName) override;
  // Parses the text itself; a non-empty encoding overrides its declaration.
  void loadFromMemory(const TQVString& text, TQVString encoding);
  // The document was made here, or the last load read its file to the end; false after
  // a load that failed or stopped at an error (the document then holds what was read
  // before it, or nothing).
  bool isWhole() const { return m_bWhole; }
  void insertElement(const IQVDataElement& element) override;
  void addElement(const IQVDataElement* element) override;
  IQVDataElement* createElement(const QVTagAddress& address) override;
  IQVDataElement* getElement(const QVTagAddress& address) override;
  TQVString getValue(const QVTagAddress& address) override;
  void removeElement(const QVTagAddress& address) override;
  void save(const TQVString& fileName) override;
  TQVString getDocTypeName() const;
  // The text of the comment that stands before the root element (the first one), or
  // empty. A document read only in part keeps the comment when the cut lies after it.
  TQVString getLeadingComment() const;
  // Puts a comment with the text before the root element, in place of one that stands
  // there. Nothing happens without a document.
  void setLeadingComment(const TQVString& text);
  // The encoding that save writes.
  void setEncoding(const TQVString& encoding);
  void clear() override;
  // Not supported for XML: they only trace.
  void print(std::ostream& out) override;
  void writeDatasetToStream(std::ostream& out) override;
  void readDatasetFromStream(std::istream& in) override;
  void updateElement(const IQVDataElement* element) override;
  IQVDatasetIterator* createIterator() override;

  // For the iterator. The generation changes whenever the document is replaced.
  XERCES_CPP_NAMESPACE::DOMDocument* getDocument() const { return m_pDocument; }
  uint32_t getDocumentGeneration() const { return m_nGeneration; }
  // A new element with the node's address below the root, code 1 and its text.
  QVXMLDataElement* createElementFromNode(const XERCES_CPP_NAMESPACE::DOMNode* node) const;
  static TQVString getNodeName(const XERCES_CPP_NAMESPACE::DOMNode* node);
  // The first child's text, trimmed, when that child is a text node; else empty.
  static TQVString getNodeText(const XERCES_CPP_NAMESPACE::DOMNode* node);

private:
  class XMLErrorHandler;
  // The last root-level step resolved, so that walking a list of n entries
  // one after the other costs O(n) in all.
  struct RootMemo {
    std::u16string name;
    int32_t index = -1;
    XERCES_CPP_NAMESPACE::DOMNode* node = nullptr;
  };

  void createDocument();
  void discardDocument();
  void parse(const std::string& bytes, const TQVString& encoding);
  XERCES_CPP_NAMESPACE::DOMNode* findNode(const QVTagAddress& address);
  XERCES_CPP_NAMESPACE::DOMNode* findIndexed(XERCES_CPP_NAMESPACE::DOMNode* parent,
                                             const std::u16string& name, int32_t index,
                                             int32_t& sameNamed);
  void insertText(const QVTagAddress& address, const TQVString& text);
  void checkIndex(XERCES_CPP_NAMESPACE::DOMNode* parent, int32_t index, int32_t sameNamed) const;

  XERCES_CPP_NAMESPACE::DOMDocument* m_pDocument = nullptr;
  XERCES_CPP_NAMESPACE::DOMLSParser* m_pParser = nullptr;
  XERCES_CPP_NAMESPACE::DOMImplementation* m_pImplementation = nullptr;
  std::unique_ptr<XMLErrorHandler> m_pErrorHandler;
  std::unique_ptr<XERCES_CPP_NAMESPACE::SecurityManager> m_pSecurityManager;
  TQVString m_strEncoding;
  uint32_t m_nGeneration = 0;
  RootMemo m_memo;
  bool m_bInitialised = false;
  bool m_bWhole = false;
};
