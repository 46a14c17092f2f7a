/*
 * Keeps an XML document as a Xerces DOM tree and reads, changes and writes it by tag address.
 * Bytes enter through parse, from a file or from memory; lookups, inserts and removals then
 * descend from the root with findIndexed, and save serializes the whole tree. m_pDocument, m_memo
 * and m_nGeneration belong together: code that frees nodes must reset the memo and raise the
 * generation, because the memo and the iterators hold bare node pointers. The constructor starts
 * the XML platform and the destructor ends it, so tree and parser have to be released in between.
 */
#include "QVXMLDataset.h"
#include "EQVDataValueType.h"
#include "QVDataModelException.h"
#include "QVFileWriter.h"
#include "QVSystemException.h"
#include "QVSingleton.h"
#include "QVSystemTool_Win32.h"
#include "QVTagAddress.h"
#include "QVTrace.h"
#include "QVUtf8.h"
#include "QVXMLDataElement.h"
#include "QVXMLDatasetIteratorImpl.h"
#include <algorithm>
#include <mutex>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace XERCES_CPP_NAMESPACE;

namespace {

std::mutex& platformMutex() {
  // Created on the first call, so it is ready even for callers that run during static
  // initialization.
  static std::mutex mutex;
  return mutex;
}

const char* const kNewDocumentEncoding = "ISO8859-1";
// No file of this system declares entities; the bound keeps a hostile file
// from growing a hundredfold or more in memory.
const XMLSize_t kEntityExpansionLimit = 100;

// UTF-8 to UTF-16. A byte that does not start a valid UTF-8 sequence is taken
// as Latin-1, so no text is lost on its way into the document.
std::u16string toXml(const std::string& text) {
  std::u16string out;
  // No byte yields more than one UTF-16 unit (four bytes give at most two), so this reservation
  // covers the whole result.
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    size_t length = 0;
    char32_t cp = 0;
    // The lead byte gives the length and the first payload bits. 0x80 to 0xC1 and everything above
    // 0xF4 match no branch and keep length 0: they are continuation bytes or leads that valid
    // UTF-8 does not use.
    if (c < 0x80) { cp = c; length = 1; }
    else if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; length = 2; }
    else if (c >= 0xE0 && c <= 0xEF) { cp = c & 0x0F; length = 3; }
    else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; length = 4; }
    // The length is tested against the end before any further byte is read, so a sequence cut off
    // by the end of the text counts as invalid.
    bool valid = length > 0 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values above 0x10FFFF have the right bit pattern and are
    // still invalid. E0 80 80, for example, decodes to 0, which is below 0x800.
    if (valid && ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                  (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      valid = false;
    // Only one byte is consumed here, so the bytes after it are decoded afresh: E4 followed by
    // "bc" gives U+00E4, then b and c.
    if (!valid) { cp = c; length = 1; }
    if (cp >= 0x10000) {
      // Code points above the 16-bit range need a surrogate pair. U+1F600 leaves 0xF600; its upper
      // ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
TQVString fromXml(const XMLCh* text) {
  TQVString out;
  if (!text) return out;
  for (const XMLCh* p = text; *p; ++p) {
    char32_t cp = *p;
    // Reading p[1] stays within the string: after the last character it is the terminating zero,
    // which fails the range test. D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}

bool isElementNamed(const DOMNode* node, const std::u16string& name) {
  // The node name is the name as written in the file, prefix included, and the comparison is
  // case-sensitive. An address step for a prefixed element must therefore carry the prefix.
  return node->getNodeType() == DOMNode::ELEMENT_NODE &&
         XMLString::equals(node->getNodeName(), name.c_str());
}

DOMNode* findChild(const DOMNode* parent, const std::u16string& name) {
  for (DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
    if (isElementNamed(child, name)) return child;
  return nullptr;
}

DOMNode* nextSameNamed(const DOMNode* node, const std::u16string& name) {
  for (DOMNode* sibling = node->getNextSibling(); sibling; sibling = sibling->getNextSibling())
    if (isElementNamed(sibling, name)) return sibling;
  return nullptr;
}

// Child nodes of every kind, whitespace and comments included.
int32_t childCount(const DOMNode* parent) {
  int32_t count = 0;
  for (const DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
    ++count;
  return count;
}

// The root element is named after the file, without folder and extension.
TQVString rootNameOf(const TQVFilename& name) {
  TQVString root = name.getFileName();
  root.removeExtension();
  return root;
}

TQVString indexText(const char* prefix, int32_t index) {
  return TQVString(prefix) + std::to_string(index);
}

}  // namespace

// Lets the parser go on after every warning and error; a fatal error still
// ends the parse, and the document holds what was read before it: it is marked.
class QVXMLDataset::XMLErrorHandler : public DOMErrorHandler {
public:
  bool handleError(const DOMError& error) override {
    if (error.getSeverity() == DOMError::DOM_SEVERITY_FATAL_ERROR) Fatal = true;
    return true;
  }
  bool Fatal = false;
};

void QVXMLPlatformInitialize() {
  const std::lock_guard<std::mutex> lock(platformMutex());
  XMLPlatformUtils::Initialize();
}

void QVXMLPlatformTerminate() {
  const std::lock_guard<std::mutex> lock(platformMutex());
  XMLPlatformUtils::Terminate();
}

QVXMLDataset::QVXMLDataset(const TQVFilename& name) : BQVDataset(name) {
  // A failure is traced and not passed on, so a constructed dataset can lack its parser or its
  // document. Xerces exceptions do not derive from std::exception; the catch-all below is what
  // takes them.
  try {
    QVXMLPlatformInitialize();
    // Set only once the start has succeeded, so that the destructor ends the platform exactly when
    // this object started it.
    m_bInitialised = true;
    // The parser gets this handler and the security manager below as plain pointers. Both stay
    // members because they must outlive the parser, which the destructor body releases before
    // members are destroyed.
    m_pErrorHandler = std::make_unique<XMLErrorHandler>();
    m_pSecurityManager = std::make_unique<SecurityManager>();
    m_pSecurityManager->setEntityExpansionLimit(kEntityExpansionLimit);
    m_pImplementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    m_pParser = m_pImplementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    DOMConfiguration* config = m_pParser->getDomConfig();
    // Namespaces are processed, but neither a schema nor a DTD is used for validation: a document
    // has to be well-formed, nothing more.
    config->setParameter(XMLUni::fgDOMNamespaces, true);
    config->setParameter(XMLUni::fgXercesSchema, false);
    config->setParameter(XMLUni::fgXercesSchemaFullChecking, false);
    config->setParameter(XMLUni::fgDOMValidate, false);
    config->setParameter(XMLUni::fgDOMDatatypeNormalization, true);
    config->setParameter(XMLUni::fgXercesStandardUriConformant, false);
    // Nothing outside the document is ever read.
    config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    config->setParameter(XMLUni::fgXercesSecurityManager, m_pSecurityManager.get());
    // Entity references become their text, so values read as they are meant.
    config->setParameter(XMLUni::fgDOMEntities, false);
    // Parsed documents are ours, released like the ones we create.
    config->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
    config->setParameter(XMLUni::fgDOMErrorHandler, m_pErrorHandler.get());
    QV_TRACE("Creating XML Dataset [Parser=" << static_cast<const void*>(m_pParser) << "]");
    // The parser is ready at this point, so a dataset without a name can still receive its
    // document from load or loadFromMemory.
    if (name.empty()) return;
    createDocument();
  } catch (const std::exception& e) {
    QV_TRACE("Exception caught during construction of QVXMLDataset: " << e.what());
  } catch (...) {
    QV_TRACE("Exception caught during construction of QVXMLDataset");
  }
}

QVXMLDataset::~QVXMLDataset() {
  try {
    // The document goes first, then the parser, and the platform last, since releasing either of
    // them still needs the running library.
    discardDocument();
    if (m_pParser) m_pParser->release();
  } catch (const DOMException& e) {
    QV_TRACE("DOM error while deleting XML object. Reason[" << fromXml(e.getMessage()) << "].");
  } catch (...) {
    QV_TRACE("Unexpected error while deleting XML object.");
  }
  m_pParser = nullptr;
  if (m_bInitialised) QVXMLPlatformTerminate();
}

void QVXMLDataset::createDocument() {
  // A file name that makes no valid XML name, such as one starting with a digit, makes this throw
  // a DOMException. The constructor then ends up without a document, while clear turns it into a
  // QVDataModelException.
  m_pDocument =
      m_pImplementation->createDocument(nullptr, toXml(rootNameOf(m_strName)).c_str(), nullptr);
  m_strEncoding = kNewDocumentEncoding;
  m_bWhole = true;
}

void QVXMLDataset::discardDocument() {
  // Raised even when there is no document, which is harmless: iterators only compare it for
  // equality with the value they noted.
  ++m_nGeneration;
  m_memo = RootMemo();
  if (!m_pDocument) return;
  DOMDocument* document = m_pDocument;
  // The member is cleared before the release, so a release that throws cannot leave a pointer that
  // would be released a second time.
  m_pDocument = nullptr;
  document->release();
}

void QVXMLDataset::parse(const std::string& bytes, const TQVString& encoding) {
  // Cleared before anything can fail; only a parse that returns a document without a fatal error
  // sets it again.
  m_bWhole = false;
  try {
    discardDocument();
    // Neither the buffer nor, below, the source is adopted (both flags are false). The caller's
    // bytes must stay unchanged until parse returns, and both wrappers can live on the stack.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                             "memoryParse", false);
    if (!encoding.empty()) source.setEncoding(toXml(encoding).c_str());
    Wrapper4InputSource input(&source, false);
    // One handler serves every parse of this dataset, so a fatal error from an earlier load must
    // not count against this one.
    m_pErrorHandler->Fatal = false;
    m_pDocument = m_pParser->parse(&input);
    m_bWhole = m_pDocument && !m_pErrorHandler->Fatal;
    if (m_pDocument) {
      // The encoding for a later save is the declared one, else the one the parser read the input
      // with, else UTF-8. This replaces whatever setEncoding chose before.
      m_strEncoding = fromXml(m_pDocument->getXmlEncoding());
      if (m_strEncoding.empty()) m_strEncoding = fromXml(m_pDocument->getInputEncoding());
      if (m_strEncoding.empty()) m_strEncoding = "UTF-8";
    }
  } catch (const XMLException& e) {
    discardDocument();
    QV_TRACE("XML Exception caught while loading the XML file ["
             << m_strName << "] [Code=" << e.getCode() << "] [Message=" << fromXml(e.getMessage())
             << "] [File=" << e.getSrcFile() << "] [Line = " << e.getSrcLine() << "]");
  } catch (...) {
    discardDocument();
    QV_TRACE("Unknown Exception caught while loading the XML file [" << m_strName << "] ");
  }
}

void QVXMLDataset::load(const TQVString& fileName) {
  if (fileName.empty() && m_strName.empty())
    throw QVDataModelException("Invalid XML filename - load cancelled: no filename specified",
                               __FILE__, __LINE__);
  // An empty name reloads the current file. A new name takes effect before the file is looked for,
  // and the old document is dropped with it.
  if (!fileName.empty()) {
    discardDocument();
    m_strName = TQVFilename(fileName);
  }
  if (!QVSingletonHolder<QVSystemTool_Win32>::Instance().fileExists(m_strName))
    throw QVDataModelException("Invalid XML filename: file does not exist" + m_strName, __FILE__,
                               __LINE__);
  m_bWhole = false;
  // Without a parser, after a failed construction, load ends quietly and isWhole answers false.
  if (!m_pParser) return;
  std::string bytes;
  // An unreadable file does not throw: the dataset is left without a document, and callers learn
  // of it through isWhole.
  if (!QVFileWriter::readBytes(m_strName, bytes)) {
    discardDocument();
    QV_TRACE("Unknown Exception caught while loading the XML file [" << m_strName << "] ");
    return;
  }
  parse(bytes, TQVString());
}

void QVXMLDataset::loadFromMemory(const TQVString& text, TQVString encoding) {
  if (m_pParser) parse(text, encoding);
}

// Resolves one step below parent: the index-th child element of that name.
// sameNamed receives how many such children are known to exist.
DOMNode* QVXMLDataset::findIndexed(DOMNode* parent, const std::u16string& name, int32_t index,
                                   int32_t& sameNamed) {
  const bool atRoot = parent == m_pDocument->getDocumentElement();
  DOMNode* node = nullptr;
  int32_t position = 0;
  // The search can resume at the memo only when the wanted index is not before it, because it
  // walks forward only. With the memo at 7, index 9 takes two moves; index 3 starts again from the
  // first child.
  if (atRoot && m_memo.node && m_memo.index <= index && m_memo.name == name) {
    node = m_memo.node;
    position = m_memo.index;
  } else {
    node = findChild(parent, name);
  }
  // Everything up to the starting node is known to exist, hence position + 1. When the walk runs
  // off the end, sameNamed is the full number of such children, and insertText relies on that.
  sameNamed = node ? position + 1 : 0;
  while (node && position < index) {
    node = nextSameNamed(node, name);
    if (!node) break;
    ++position;
    ++sameNamed;
  }
  // Only a hit is remembered; a failed search leaves the earlier memo in place, which still points
  // to a valid node.
  if (atRoot && node) m_memo = RootMemo{name, position, node};
  return node;
}

DOMNode* QVXMLDataset::findNode(const QVTagAddress& address) {
  if (!m_pDocument) return nullptr;
  // Declared outside the try block so that the XMLException handler can name the index being
  // resolved.
  int32_t index = 0;
  try {
    DOMNode* current = m_pDocument->getDocumentElement();
    size_t remaining = address.size();
    for (const QVTagAddressElement& step : address.getSteps()) {
      --remaining;
      if (!current) return nullptr;
      // Negative indexes count as 0, as they do in insertText and removeElement.
      index = std::max(step.getIndex(), 0);
      const std::u16string name = toXml(step.getName());
      // An attribute answers for the last step, unless an index asks for a list entry.
      if (remaining == 0 && index == 0 && current->hasAttributes()) {
        // An attribute found here takes precedence over a child element of the same name.
        if (DOMNode* attribute = current->getAttributes()->getNamedItem(name.c_str()))
          return attribute;
      }
      int32_t sameNamed = 0;
      DOMNode* next = findIndexed(current, name, index, sameNamed);
      // A miss has two outcomes. An index above 0 with no such child at all throws; a missing
      // element at index 0, or an index past the end of an existing list, gives null.
      if (!next && index > 0 && sameNamed == 0)
        throw QVDataModelException(indexText("No element found at index position ", index));
      current = next;
    }
    return current;
  } catch (const DOMException& e) {
    throw QVDataModelException("Error getting element working on DOM: " +
                               fromXml(e.getMessage()));
  } catch (const XMLException&) {
    throw QVDataModelException(indexText("No element found at index position ", index));
  }
}

// The bound of an index is the number of child nodes of the parent, whitespace
// and comments included; counted only when the same-named children do not
// already show that the index is within it.
void QVXMLDataset::checkIndex(DOMNode* parent, int32_t index, int32_t sameNamed) const {
  // An index equal to sameNamed is the next free place. Beyond that the child count decides: two
  // entries with whitespace around and between them make five child nodes, so index 5 passes and
  // index 6 throws.
  if (index <= sameNamed) return;
  const int32_t count = childCount(parent);
  if (index > count)
    throw QVDataModelException("Tried to access index position " + std::to_string(index) +
                               " with only " + std::to_string(count) + " available");
}

void QVXMLDataset::insertText(const QVTagAddress& address, const TQVString& text) {
  if (!m_pDocument || !m_pDocument->getDocumentElement()) return;
  DOMNode* parent = nullptr;
  DOMNode* current = m_pDocument->getDocumentElement();
  bool created = false;
  int32_t index = 0;
  std::u16string name;
  for (const QVTagAddressElement& step : address.getSteps()) {
    parent = current;
    name = toXml(step.getName());
    index = std::max(step.getIndex(), 0);
    current = nullptr;
    int32_t sameNamed = 0;
    // Once one step has been created, everything below it is new as well and needs no search. The
    // index is thus checked before the first node is added, and an index out of range leaves the
    // document as it was.
    if (!created) {
      current = findIndexed(parent, name, index, sameNamed);
      if (!current && index > 0 && sameNamed > 0) checkIndex(parent, index, sameNamed);
    }
    if (!current) {
      current = parent->appendChild(m_pDocument->createElement(name.c_str()));
      // Appended after all sameNamed siblings that the failed search passed.
      if (!created && parent == m_pDocument->getDocumentElement())
        m_memo = RootMemo{name, sameNamed, current};
      created = true;
    }
  }
  const std::u16string value = toXml(text);
  // Index 0 never displaces an entry. An empty address also ends here, because current is then
  // still the root element.
  if (!created && index == 0)
    throw QVDataModelException("Element already exists");
  if (created) {
    current->appendChild(m_pDocument->createTextNode(value.c_str()));
    return;
  }
  // An existing entry at that position: the new one takes its place.
  DOMNode* entry = m_pDocument->createElement(name.c_str());
  entry->appendChild(m_pDocument->createTextNode(value.c_str()));
  // Inserting x at index 1 into a, b, c gives a, x, b, c. The later entries move up by one, so a
  // remembered position would be wrong and the memo is dropped.
  parent->insertBefore(entry, current);
  if (parent == m_pDocument->getDocumentElement()) m_memo = RootMemo();
}

void QVXMLDataset::insertElement(const IQVDataElement& element) {
  try {
    // Only DOM errors are translated here; the QVDataModelException that insertText throws for an
    // existing element or a bad index passes through unchanged.
    insertText(element.getTagAddress(), element.getString());
  } catch (const DOMException& e) {
    if (e.code == DOMException::INVALID_CHARACTER_ERR)
      throw QVDataModelException("Error adding element working on DOM: Invalid character");
    throw QVDataModelException("Error adding element to xml working on DOM.");
  }
}

void QVXMLDataset::addElement(const IQVDataElement* element) {
  if (!element) return;
  insertElement(QVXMLDataElement(element->getTagAddress(), element->getValueType(),
                                 element->getString()));
}

IQVDataElement* QVXMLDataset::createElement(const QVTagAddress& address) {
  // The document is not touched: the new element enters it only through insertElement or
  // addElement. The caller owns the returned object.
  return new QVXMLDataElement(address, static_cast<uint8_t>(EQVDataValueType::TEXT), TQVString());
}

IQVDataElement* QVXMLDataset::getElement(const QVTagAddress& address) {
  // Null means not found, and the caller owns a returned element. It holds a copy of the text, so
  // changing it needs updateElement to reach the document.
  const DOMNode* node = findNode(address);
  if (!node) return nullptr;
  return new QVXMLDataElement(address, static_cast<uint8_t>(EQVDataValueType::TEXT),
                              getNodeText(node));
}

TQVString QVXMLDataset::getValue(const QVTagAddress& address) {
  // A missing element and an element without text both read as an empty string; getElement tells
  // them apart.
  std::unique_ptr<IQVDataElement> element(getElement(address));
  return element ? element->getString() : TQVString();
}

void QVXMLDataset::removeElement(const QVTagAddress& address) {
  if (!m_pDocument) return;
  try {
    DOMNode* current = m_pDocument->getDocumentElement();
    for (const QVTagAddressElement& step : address.getSteps()) {
      if (!current) return;
      const std::u16string name = toXml(step.getName());
      const int32_t index = std::max(step.getIndex(), 0);
      DOMNode* parent = current;
      int32_t sameNamed = 0;
      current = findIndexed(parent, name, index, sameNamed);
      // Index 0 without a match is ignored. A higher index throws when the list is empty or the
      // index exceeds the bound of checkIndex; between the end of the list and that bound nothing
      // is removed and nothing thrown.
      if (!current && index > 0) {
        if (sameNamed == 0)
          throw QVDataModelException(indexText("Tried to access index position ", index) +
                                     " with only 0 available");
        checkIndex(parent, index, sameNamed);
      }
    }
    // With an empty address, current is the root element itself; after its removal insertText has
    // no root to work below and returns at once.
    if (!current) return;
    // Positions and nodes change: the memo and the iterators start over.
    m_memo = RootMemo();
    ++m_nGeneration;
    // removeChild only detaches the node; release then frees it together with its subtree.
    if (DOMNode* parent = current->getParentNode()) parent->removeChild(current)->release();
  } catch (const DOMException& e) {
    if (e.code == DOMException::NO_MODIFICATION_ALLOWED_ERR)
      throw QVDataModelException("The element to be deleted is read-only. Cannot delete element");
    if (e.code == DOMException::NOT_FOUND_ERR)
      throw QVDataModelException(
          "The element to be deleted could not be found. Cannot delete element");
  }
}

void QVXMLDataset::save(const TQVString& fileName) {
  if (m_strName.empty() && fileName.empty())
    throw QVSystemException("Invalid XML filename - save cancelled: no filename specified",
                            __FILE__, __LINE__);
  // The new name stays the dataset's name for later loads and saves, even if the writing below
  // fails.
  if (!fileName.empty()) m_strName = TQVFilename(fileName);
  bool ok = false;
  if (m_pDocument) {
    try {
      DOMLSSerializer* writer = m_pImplementation->createLSSerializer();
      DOMLSOutput* output = m_pImplementation->createLSOutput();
      // The document is serialized into memory first, and the file is written only if that
      // succeeded, so a serializer error leaves the existing file untouched.
      MemBufFormatTarget target;
      writer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
      output->setEncoding(toXml(m_strEncoding).c_str());
      output->setByteStream(&target);
      ok = writer->write(m_pDocument, output);
      output->release();
      writer->release();
      QVReplaceOptions options;
      options.durable = true;
      options.keepMode = true;
      if (ok)
        ok = QVFileWriter::writeBytes(
            m_strName,
            std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen()),
            options);
    } catch (const XMLException& e) {
      QV_TRACE("An XML-error occurred writing the XML file ["
               << m_strName << "] returning this error code [" << fromXml(e.getMessage()) << "]");
    } catch (const DOMException& e) {
      QV_TRACE("A DOM-error occurred writing the XML file ["
               << m_strName << "] returning this error code [" << fromXml(e.getMessage()) << "]");
    } catch (...) {
      QV_TRACE("An  unknown error occurred writing the XML file ["
               << m_strName << "] . No additional information available.");
    }
  }
  // Reached with ok still false when there is no document, when an exception was traced above, or
  // when serializing or writing reported failure.
  if (!ok) throw QVSystemException("Error writing XML file", __FILE__, __LINE__);
}

TQVString QVXMLDataset::getLeadingComment() const {
  if (!m_pDocument) return TQVString();
  for (const DOMNode* node = m_pDocument->getFirstChild(); node; node = node->getNextSibling()) {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE) break;
    if (node->getNodeType() == DOMNode::COMMENT_NODE) return fromXml(node->getNodeValue());
  }
  return TQVString();
}

void QVXMLDataset::setLeadingComment(const TQVString& text) {
  if (!m_pDocument) return;
  // The loop stops at the root element, so comments inside or after it are left alone. A document
  // type or processing instruction before the root is passed over.
  DOMNode* before = m_pDocument->getFirstChild();
  for (; before && before->getNodeType() != DOMNode::ELEMENT_NODE; before = before->getNextSibling())
    if (before->getNodeType() == DOMNode::COMMENT_NODE) {
      before->setNodeValue(toXml(text).c_str());
      return;
    }
  // Here before is the root element, which puts the comment directly in front of it; if there is
  // no root, it is null and insertBefore appends.
  m_pDocument->insertBefore(m_pDocument->createComment(toXml(text).c_str()), before);
}

TQVString QVXMLDataset::getDocTypeName() const {
  if (!m_pDocument || !m_pDocument->getDoctype()) return TQVString();
  return fromXml(m_pDocument->getDoctype()->getName());
}

void QVXMLDataset::setEncoding(const TQVString& encoding) {
  // Without a document the call has no effect. It has to follow a load or clear, since both set
  // the encoding anew.
  if (m_pDocument) m_strEncoding = encoding;
}

void QVXMLDataset::clear() {
  if (!m_pDocument || !m_pParser) return;
  // The new root takes its name from the current m_strName, which load and save may have changed
  // since construction, and the encoding returns to kNewDocumentEncoding.
  discardDocument();
  try {
    createDocument();
  } catch (const DOMException& e) {
    throw QVDataModelException(fromXml(e.getMessage()));
  }
}

void QVXMLDataset::print(std::ostream&) {
  QV_TRACE("Write to stream not implemented for QVXMLDataset");
}

void QVXMLDataset::writeDatasetToStream(std::ostream&) {
  QV_TRACE("QVXMLDataset::writeDatasetToStream not implemented");
}

void QVXMLDataset::readDatasetFromStream(std::istream&) {
  QV_TRACE("QVXMLDataset::readDatasetFromStream not implemented");
}

void QVXMLDataset::updateElement(const IQVDataElement* element) {
  if (!element) return;
  DOMNode* node = findNode(element->getTagAddress());
  // Updating never creates an element: an address that resolves to nothing is ignored, though
  // findNode may still throw for its index.
  if (!node) return;
  const std::u16string value = toXml(element->getString());
  if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
    node->setNodeValue(value.c_str());
    return;
  }
  // An element without content stays without value.
  if (DOMNode* child = node->getFirstChild()) child->setNodeValue(value.c_str());
}

IQVDatasetIterator* QVXMLDataset::createIterator() { return new QVXMLDatasetIteratorImpl(this); }

QVXMLDataElement* QVXMLDataset::createElementFromNode(const DOMNode* node) const {
  QVTagAddress address;
  // The address is built from the node upwards, so each step goes to the front. For the second b
  // in the first a below root r, this pushes b 1, a 0 and r 0.
  for (const DOMNode* n = node; n && n->getNodeType() != DOMNode::DOCUMENT_NODE;
       n = n->getParentNode()) {
    int32_t index = 0;
    // The index counts earlier siblings of the same type and name, matching the way findIndexed
    // counts. This passes over all earlier siblings, so its cost grows with the position in a
    // list.
    for (const DOMNode* s = n->getPreviousSibling(); s; s = s->getPreviousSibling())
      if (s->getNodeType() == n->getNodeType() &&
          XMLString::equals(s->getNodeName(), n->getNodeName()))
        ++index;
    address.pushFront(getNodeName(n), index);
  }
  // Addresses start below the root, so the root's own step is removed; the root element itself
  // ends up with an empty address.
  if (!address.isEmpty()) address.popFront();
  return new QVXMLDataElement(address, static_cast<uint8_t>(EQVDataValueType::TEXT),
                              getNodeText(node));
}

TQVString QVXMLDataset::getNodeName(const DOMNode* node) {
  return node ? fromXml(node->getNodeName()) : TQVString();
}

TQVString QVXMLDataset::getNodeText(const DOMNode* node) {
  if (!node) return TQVString();
  TQVString text;
  if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
    text = fromXml(node->getNodeValue());
  } else {
    // Only the first child is looked at, the same node updateElement writes to. Text that follows
    // a comment or a child element is not part of the value.
    const DOMNode* child = node->getFirstChild();
    if (!child || child->getNodeType() != DOMNode::TEXT_NODE) return text;
    text = fromXml(child->getNodeValue());
  }
  text.trim(kQVBlanks);
  return text;
}
