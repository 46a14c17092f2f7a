/*
 * Checks an XML-backed dataset through its public calls: adding, reading, updating, removing,
 * loading, saving, comparing and iterating. Elements are addressed by a path below the root plus
 * an index on the last step, and the root itself has the empty address. Most tests build a
 * document with add() or load one from a string or a file in the fixture's temporary folder, then
 * read it back with getValue() or walk(). Exact exception texts are compared, so a changed message
 * breaks a test as surely as changed behaviour does. Tests that set g_pDebugStream share that
 * global with the rest of the process and must reset it.
 */
#include "DataModelTestSupport.h"
#include "QVDataModelException.h"
#include "QVDatasetIterator.h"
#include "QVSystemException.h"
#include "QVTagAddress.h"
#include "QVTrace.h"
#include "QVXMLDataElement.h"
#include "QVXMLDataset.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// The element stays owned here and is destroyed on return, so the dataset has to take what it
// needs during addElement. Exceptions from addElement pass through to the caller, with the element
// still released.
void add(IQVDataset& dataset, const QVTagAddress& address, const TQVString& value) {
  std::unique_ptr<IQVDataElement> element(dataset.createElement(address));
  element->setString(value);
  dataset.addElement(element.get());
}

// Runs the call and returns the what text of the QVException it throws.
// Every element in iteration order as "address text|value", with XML names.
std::vector<std::string> walk(IQVDataset& dataset) {
  std::vector<std::string> out;
  QVDatasetIterator it(&dataset);
  // A new iterator stands before the first element and already answers true to isAtEnd, so next()
  // has to come before the first test or the loop would not run at all.
  for (it.next(); !it.isAtEnd(); it.next()) {
    std::unique_ptr<IQVDataElement> element(it.getElement());
    std::string address;
    // The root has no steps, so its entry starts directly with the bar, while name[0] below
    // patient[0] below dicom[0] gives "/dicom[0]/patient[0]/name[0]|value".
    for (const auto& step : element->getTagAddress().getSteps())
      address += "/" + step.getName() + "[" + std::to_string(step.getIndex()) + "]";
    out.push_back(address + "|" + element->getString());
  }
  return out;
}

class XMLDataset : public testing::Test {
protected:
  TempFolder folder;
};

// The root takes its name from the file name without folder and extension, content.xml giving
// content, whereas getName() keeps the full path. The encoding is expected in the exact spelling
// ISO8859-1, without a hyphen after ISO.
TEST_F(XMLDataset, NewDocumentSavesAnEmptyRootInIso88591) {
  QVXMLDataset dataset(TQVFilename(folder.file("content.xml")));
  EXPECT_EQ(dataset.getName(), folder.file("content.xml"));
  dataset.save("");
  const std::string text = folder.read("content.xml");
  EXPECT_NE(text.find("encoding=\"ISO8859-1\""), std::string::npos) << text;
  EXPECT_NE(text.find("<content/>"), std::string::npos) << text;
}

TEST_F(XMLDataset, AddingBuildsPathsAndListEntries) {
  QVXMLDataset dataset(TQVFilename(folder.file("content.xml")));
  add(dataset, path("dicom") + path("patient/name"), "Doe^John");
  add(dataset, path("dicom") + path("patient/id"), "42");
  add(dataset, path("dicom", 1) + path("patient/name"), "Roe^Jane");
  // Missing parents are created on the way and existing ones are reused: patient/id joins the
  // patient made for patient/name, and index 1 on dicom opens a second entry with its own patient.
  // Parents created this way have an empty value.
  EXPECT_EQ(walk(dataset), (std::vector<std::string>{
      "|", "/dicom[0]|", "/dicom[0]/patient[0]|", "/dicom[0]/patient[0]/name[0]|Doe^John",
      "/dicom[0]/patient[0]/id[0]|42", "/dicom[1]|", "/dicom[1]/patient[0]|",
      "/dicom[1]/patient[0]/name[0]|Roe^Jane"}));
  EXPECT_EQ(thrown([&] { add(dataset, path("dicom") + path("patient/id"), "43"); }),
            "Element already exists");
  // The empty address means the root, which a new document already has, so adding there collides
  // like any other duplicate.
  EXPECT_EQ(thrown([&] { add(dataset, QVTagAddress(), "x"); }), "Element already exists");
  EXPECT_EQ(thrown([&] { add(dataset, path("bad name"), "x"); }),
            "Error adding element working on DOM: Invalid character");

  // addElement keeps the value and the code of any element kind.
  const QVXMLDataElement typed(path("typed"), 4, "7");
  dataset.addElement(&typed);
  EXPECT_EQ(dataset.getValue(path("typed")), "7");
}

// Adding at an occupied index above 0 inserts in front of the entry there instead of failing as a
// duplicate. With first and second in place, adding between at 1 moves second to 2, and index 3
// then equals the count and appends.
TEST_F(XMLDataset, InsertingAtAnIndexTakesThatPosition) {
  QVXMLDataset dataset(TQVFilename("list.xml"));
  add(dataset, path("x"), "first");
  add(dataset, path("x", 1), "second");
  add(dataset, path("x", 1), "between");
  add(dataset, path("x", 3), "appended");
  EXPECT_EQ(dataset.getValue(path("x", 0)), "first");
  EXPECT_EQ(dataset.getValue(path("x", 1)), "between");
  EXPECT_EQ(dataset.getValue(path("x", 2)), "second");
  EXPECT_EQ(dataset.getValue(path("x", 3)), "appended");
  // The bound is the number of child nodes of the parent.
  EXPECT_EQ(thrown([&] { add(dataset, path("x", 5), "far"); }),
            "Tried to access index position 5 with only 4 available");
  // Beyond the existing entries but within the bound: appended, at the next free position.
  add(dataset, path("y"), "y");
  // The y element raises the number of child nodes from 4 to 5, so index 5 now passes the bound
  // that refused it above. As there are four x entries, the new one lands at position 4, not 5.
  add(dataset, path("x", 5), "next");
  EXPECT_EQ(dataset.getValue(path("x", 4)), "next");
}

// Two different counts are at work here. The bound on adding counts text and comment nodes too,
// while a position counts just the elements of that name.
TEST_F(XMLDataset, WhitespaceCountsForTheBoundButNeverAsAPosition) {
  folder.write("list.xml", "<list>\n  <x>a</x>\n  <!-- note -->\n  <x>b</x>\n</list>\n");
  QVXMLDataset dataset(TQVFilename(folder.file("list.xml")));
  dataset.load("");
  EXPECT_EQ(dataset.getValue(path("x", 1)), "b");
  // Index 6 is within the bound of 7, but two x entries exist, so the new one becomes x[2]. It is
  // also the eighth child node, which is why the message below speaks of 8.
  add(dataset, path("x", 6), "c");  // 7 child nodes: text, x, text, comment, text, x, text
  EXPECT_EQ(dataset.getValue(path("x", 2)), "c");
  EXPECT_EQ(thrown([&] { add(dataset, path("x", 9), "d"); }),
            "Tried to access index position 9 with only 8 available");
}

// A value is the text at the start of an element, with surrounding blanks and line ends trimmed:
// "\n  42 \r\n" reads as 42. Text that follows a child element does not count, so c is empty in
// spite of its tail. Missing paths read as an empty string through getValue and as null through
// getElement.
TEST_F(XMLDataset, ReadingValues) {
  folder.write("r.xml",
               "<?xml version=\"1.0\"?>\n<r>root text<v>\n  42 \r\n</v><c><d>1</d>tail</c><e/>"
               "<a id=\"7\" x=\"8\">text</a><one>1</one></r>");
  QVXMLDataset dataset(TQVFilename(folder.file("r.xml")));
  dataset.load("");
  EXPECT_EQ(dataset.getValue(path("v")), "42");
  EXPECT_EQ(dataset.getValue(path("c")), "");
  EXPECT_EQ(dataset.getValue(path("e")), "");
  EXPECT_EQ(dataset.getValue(path("missing/path")), "");
  std::unique_ptr<IQVDataElement> missing(dataset.getElement(path("missing")));
  EXPECT_EQ(missing, nullptr);
  std::unique_ptr<IQVDataElement> root(dataset.getElement(QVTagAddress()));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getString(), "root text");
  EXPECT_EQ(root->getValueType(), 1);

  // The last step also names an attribute, and update changes it; remove does not.
  EXPECT_EQ(dataset.getValue(path("a/id")), "7");
  QVXMLDataElement changed(path("a/id"), 1, "9");
  dataset.updateElement(&changed);
  EXPECT_EQ(dataset.getValue(path("a/id")), "9");
  dataset.removeElement(path("a/id"));
  EXPECT_EQ(dataset.getValue(path("a/id")), "9");
  // A list read never takes an attribute for a later entry.
  EXPECT_EQ(thrown([&] { dataset.getValue(path("a/x", 1)); }),
            "No element found at index position 1");

  // No entry at all at index 1 is an error; one entry only is not.
  EXPECT_EQ(thrown([&] { dataset.getElement(path("x", 1)); }),
            "No element found at index position 1");
  // The element named one exists once, at index 0, so asking for index 1 returns null. The name x
  // above has no entry under the root, and there the same index throws.
  std::unique_ptr<IQVDataElement> second(dataset.getElement(path("one", 1)));
  EXPECT_EQ(second, nullptr);
}

// An update replaces text that is already there and creates nothing. The empty e has no text to
// replace, c holds a child element that must survive, n/o does not exist, and a null pointer is
// accepted; none of these may throw or alter the document.
TEST_F(XMLDataset, UpdateChangesOnlyExistingText) {
  QVXMLDataset dataset(TQVFilename("u.xml"));
  dataset.loadFromMemory("<u><t>old</t><e/><c><d>x</d></c></u>", "");
  QVXMLDataElement text(path("t"), 1, "new"), empty(path("e"), 1, "v"),
      nested(path("c"), 1, "v"), nowhere(path("n/o"), 1, "v");
  for (const IQVDataElement* element : std::vector<const IQVDataElement*>{
           &text, &empty, &nested, &nowhere, nullptr})
    dataset.updateElement(element);
  EXPECT_EQ(dataset.getValue(path("t")), "new");
  EXPECT_EQ(dataset.getValue(path("e")), "");
  EXPECT_EQ(dataset.getValue(path("c/d")), "x");
  EXPECT_EQ(dataset.getValue(path("n/o")), "");
}

TEST_F(XMLDataset, RemovingElements) {
  QVXMLDataset dataset(TQVFilename("r.xml"));
  for (int i = 0; i < 3; ++i) add(dataset, path("x", i), TQVString(i));
  // Later entries move up after a removal: from 0, 1, 2 the middle one goes, and index 1 then
  // holds 2.
  dataset.removeElement(path("x", 1));
  EXPECT_EQ(dataset.getValue(path("x", 1)), "2");
  // Two entries are left, and an index equal to that count is still accepted and does nothing; a
  // larger one throws.
  dataset.removeElement(path("x", 2));  // within the bound, nothing there
  EXPECT_EQ(thrown([&] { dataset.removeElement(path("x", 9)); }),
            "Tried to access index position 9 with only 2 available");
  // The bound for removing counts entries of the same name, unlike the one for adding. The root
  // still has two x children here, yet the message for y reports 0 available.
  EXPECT_EQ(thrown([&] { dataset.removeElement(path("y", 1)); }),
            "Tried to access index position 1 with only 0 available");
  // Without a root there is nothing to hang an element on, so the later read, add and walk find an
  // empty dataset and do not throw.
  dataset.removeElement(QVTagAddress());  // the root itself
  EXPECT_EQ(dataset.getValue(path("x")), "");
  add(dataset, path("x"), "ignored");  // no root: nothing happens
  EXPECT_TRUE(walk(dataset).empty());
}

// Covers a load without any name, with the name of a missing file, and with a folder. The message
// for a missing file has no separator before the path, so the expected text joins the two
// directly.
TEST_F(XMLDataset, LoadErrors) {
  QVXMLDataset unnamed{TQVFilename()};
  EXPECT_EQ(thrown([&] { unnamed.load(""); }),
            "Invalid XML filename - load cancelled: no filename specified");
  const std::string missing = folder.file("missing.xml");
  EXPECT_EQ(thrown([&] { unnamed.load(missing); }),
            "Invalid XML filename: file does not exist" + missing);
  // The new name is taken over before the file is looked for, so it stays in force even though the
  // load failed.
  EXPECT_EQ(unnamed.getName(), missing);

  // A missing file without a new name keeps the current document.
  QVXMLDataset named(TQVFilename(folder.file("named.xml")));
  add(named, path("kept"), "yes");
  EXPECT_THROW(named.load(""), QVDataModelException);
  EXPECT_EQ(named.getValue(path("kept")), "yes");

  // A folder in place of the file is no file.
  EXPECT_THROW(named.load(folder.path()), QVDataModelException);
}

// Content mistakes are no exception, unlike a missing file. The wrong closing tag comes after a,
// so a is still readable. An empty file leaves no root, and the earlier document is gone rather
// than kept.
TEST_F(XMLDataset, MalformedFileKeepsWhatWasReadBeforeTheError) {
  folder.write("bad.xml", "<r><a>1</a><b>2</c></r>");
  QVXMLDataset dataset(TQVFilename(folder.file("bad.xml")));
  EXPECT_NO_THROW(dataset.load(""));
  EXPECT_EQ(dataset.getValue(path("a")), "1");
  folder.write("empty.xml", "");
  EXPECT_NO_THROW(dataset.load(folder.file("empty.xml")));
  EXPECT_EQ(dataset.getValue(path("a")), "");
  EXPECT_TRUE(walk(dataset).empty());
}

// Fault: an index cut short (a copy broken off) read as a whole one that lists less.
TEST_F(XMLDataset, ADocumentNotReadToItsEndIsMarked) {
  QVXMLDataset dataset(TQVFilename(folder.file("made.xml")));
  // A document made in memory counts as whole, although nothing has been loaded yet.
  EXPECT_TRUE(dataset.isWhole());
  const std::string whole = "<r><e><a>1</a></e><e><a>2</a></e><e><a>3</a></e></r>";
  // The cut runs from one byte to one byte short of the full text, so even a missing final > must
  // clear the flag. Load reports none of these cases by exception, which leaves isWhole() as the
  // way for a caller to notice them.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    folder.write("cut.xml", whole.substr(0, cut));
    EXPECT_NO_THROW(dataset.load(folder.file("cut.xml")));
    EXPECT_FALSE(dataset.isWhole()) << cut;
  }
  folder.write("whole.xml", whole);
  dataset.load(folder.file("whole.xml"));
  EXPECT_TRUE(dataset.isWhole());
  // A wrong closing tag also clears the flag although the text runs to its end. The good document
  // loaded afterwards sets it again, so the state belongs to the last load and does not stick.
  dataset.loadFromMemory("<r><a>1</a><b>2</c></r>", "");
  EXPECT_FALSE(dataset.isWhole());
  dataset.loadFromMemory(whole, "");
  EXPECT_TRUE(dataset.isWhole());
}

// The comment before the root: written there, replaced, and read back from a document
// cut anywhere after it; none before the root, none read.
TEST_F(XMLDataset, TheCommentBeforeTheRootSurvivesACutAfterIt) {
  QVXMLDataset dataset(TQVFilename(folder.file("made.xml")));
  EXPECT_EQ(dataset.getLeadingComment(), "");
  dataset.setLeadingComment(" first ");
  // The second call has to replace the first comment; the check below that "first" is absent from
  // the saved file would catch two comments side by side.
  dataset.setLeadingComment(" mark ");
  add(dataset, path("e/a"), "1");
  dataset.save("");
  const std::string whole = folder.read("made.xml");
  ASSERT_EQ(whole.find("first"), std::string::npos);
  const size_t mark = whole.find("<!-- mark -->");
  ASSERT_LT(mark, whole.find("<made>"));
  // "<!-- mark -->" is 13 characters long, so the first cut falls right behind the comment, before
  // any of the root has been written. The comment must be readable even then.
  for (size_t cut = mark + 13; cut < whole.size(); ++cut) {
    folder.write("cut.xml", whole.substr(0, cut));
    QVXMLDataset read{TQVFilename(folder.file("cut.xml"))};
    read.load("");
    EXPECT_EQ(read.getLeadingComment(), " mark ") << cut;
  }
  // A comment inside the root is not a leading one. This load also discards the mark set earlier,
  // so the result has to come from the new document.
  dataset.loadFromMemory("<r><!-- inside --><a>1</a></r>", "");
  EXPECT_EQ(dataset.getLeadingComment(), "");
}

TEST_F(XMLDataset, SaveWritesBackAndRenames) {
  folder.write("in.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><in><v>1</v></in>");
  // A mode other than the usual default for new files shows whether save keeps the permissions of
  // the file it replaces.
  chmod(folder.file("in.xml").c_str(), 0640);
  QVXMLDataset dataset{TQVFilename()};
  // With neither an argument nor a stored name there is no target, and this is the one save
  // failure here that is expected as a QVSystemException by type.
  EXPECT_THROW(dataset.save(""), QVSystemException);
  dataset.load(folder.file("in.xml"));
  QVXMLDataElement two(path("v"), 1, "2");
  dataset.updateElement(&two);
  dataset.save("");
  QVXMLDataset reread(TQVFilename(folder.file("in.xml")));
  reread.load("");
  EXPECT_EQ(reread.getValue(path("v")), "2");
  struct stat info;
  ASSERT_EQ(stat(folder.file("in.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // Saving under another name also renames the dataset, so the load with an empty name that
  // follows reads out.xml and not in.xml.
  dataset.save(folder.file("out.xml"));
  EXPECT_EQ(dataset.getName(), folder.file("out.xml"));
  dataset.load("");
  EXPECT_EQ(dataset.getValue(path("v")), "2");

  // A folder that does not exist, or a folder in the file's place, fails whole.
  EXPECT_EQ(thrown([&] { dataset.save(folder.file("no/such/folder.xml")); }),
            "Error writing XML file");
  mkdir(folder.file("dir.xml").c_str(), 0755);
  EXPECT_EQ(thrown([&] { dataset.save(folder.file("dir.xml")); }), "Error writing XML file");
  EXPECT_EQ(folder.read("in.xml").find(".tmp"), std::string::npos);
}

// An XML name cannot start with a digit, so 1bad gives no root and the dataset has no document.
// Reading, adding, removing and clearing are then quiet no-ops, and the missing document surfaces
// as an error at save.
TEST_F(XMLDataset, WithoutDocumentNothingIsFoundAndSaveFails) {
  QVXMLDataset dataset(TQVFilename(folder.file("1bad.xml")));  // no valid root name
  EXPECT_EQ(dataset.getValue(path("a")), "");
  add(dataset, path("a"), "x");
  dataset.removeElement(path("a"));
  dataset.clear();
  EXPECT_TRUE(walk(dataset).empty());
  EXPECT_EQ(thrown([&] { dataset.save(""); }), "Error writing XML file");
}

TEST_F(XMLDataset, ClearLeavesAnEmptyRootNamedAfterTheFile) {
  QVXMLDataset unnamed{TQVFilename()};
  unnamed.clear();
  // The root is named when the document is made. A name handed to save afterwards comes too late
  // to create one, so saving still fails.
  EXPECT_EQ(thrown([&] { unnamed.save(folder.file("x.xml")); }), "Error writing XML file");

  folder.write("REGISTERSCOUT.xml", "<REGISTERSCOUT><a>1</a></REGISTERSCOUT>");
  QVXMLDataset dataset(TQVFilename(folder.file("REGISTERSCOUT.xml")));
  dataset.load("");
  // Clear drops the loaded content but keeps the dataset usable: a new root is named after the
  // file, with its capitals preserved, and save writes it as an empty element.
  dataset.clear();
  EXPECT_EQ(dataset.getValue(path("a")), "");
  dataset.save("");
  EXPECT_NE(folder.read("REGISTERSCOUT.xml").find("<REGISTERSCOUT/>"), std::string::npos);
}

TEST_F(XMLDataset, StreamFormsAreNotSupportedAndOnlyTrace) {
  QVXMLDataset dataset(TQVFilename("s.xml"));
  std::ostringstream trace, out;
  std::istringstream in("<s/>");
  // The debug stream is a global pointer to a local object, so it must be set back to null before
  // trace goes out of scope, or later trace output would go to a destroyed stream.
  g_pDebugStream = &trace;
  dataset.print(out);
  dataset.writeDatasetToStream(out);
  dataset.readDatasetFromStream(in);
  g_pDebugStream = nullptr;
  EXPECT_TRUE(out.str().empty());
  // Position 0 shows that the input was not consumed by the unsupported read.
  EXPECT_EQ(in.tellg(), 0);
  EXPECT_NE(trace.str().find("Write to stream not implemented for QVXMLDataset"), std::string::npos);
  EXPECT_NE(trace.str().find("QVXMLDataset::readDatasetFromStream not implemented"),
            std::string::npos);
}

// Values cross the interface as UTF-8 whatever the file uses: byte FC in the file reads as C3 BC,
// and C3 9F given to add is saved as DF. The declared encoding of the loaded file is kept on
// saving.
TEST_F(XMLDataset, Latin1FileReadsAsUtf8AndIsWrittenBackInLatin1) {
  folder.write("l.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><l><n>M\xFCller</n></l>");
  QVXMLDataset dataset(TQVFilename(folder.file("l.xml")));
  dataset.load("");
  EXPECT_EQ(dataset.getValue(path("n")), "M\xC3\xBCller");
  // The literal is split because e is a hex digit and would otherwise become part of the \x9F
  // escape.
  add(dataset, path("m"), "Stra\xC3\x9F" "e");
  dataset.save("");
  const std::string bytes = folder.read("l.xml");
  EXPECT_NE(bytes.find("M\xFCller"), std::string::npos);
  EXPECT_NE(bytes.find("Stra\xDF" "e"), std::string::npos);
}

TEST_F(XMLDataset, Utf8FileAndNewDocumentsWithUmlauts) {
  folder.write("u.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><u><n>M\xC3\xBCller</n></u>");
  QVXMLDataset utf8(TQVFilename(folder.file("u.xml")));
  utf8.load("");
  EXPECT_EQ(utf8.getValue(path("n")), "M\xC3\xBCller");

  QVXMLDataset created(TQVFilename(folder.file("content.xml")));
  // The last three bytes are the euro sign, which has no place in Latin-1. A new document is saved
  // in Latin-1, so the character has to be written in another form, such as a numeric reference,
  // to come back unchanged from the reread.
  add(created, path("n"), "J\xC3\xBCrgen \xE2\x82\xAC");
  add(created, path("latin1"), "M\xFCller");  // not UTF-8: taken as Latin-1
  created.save("");
  EXPECT_NE(folder.read("content.xml").find("J\xFCrgen"), std::string::npos);
  QVXMLDataset reread(TQVFilename(folder.file("content.xml")));
  reread.load("");
  EXPECT_EQ(reread.getValue(path("n")), "J\xC3\xBCrgen \xE2\x82\xAC");
  EXPECT_EQ(reread.getValue(path("latin1")), "M\xC3\xBCller");

  // An encoding given to loadFromMemory overrides the declaration.
  QVXMLDataset memory(TQVFilename("m.xml"));
  // The lone byte FC is not valid UTF-8, so the umlaut comes out right only if the encoding
  // argument wins over the declaration.
  memory.loadFromMemory("<?xml version=\"1.0\" encoding=\"UTF-8\"?><m>\xFC</m>", "ISO-8859-1");
  EXPECT_EQ(memory.getValue(QVTagAddress()), "\xC3\xBC");
}

// Entities defined inside the document are expanded, while one that points to another file must
// not bring in that file's content. The document type name is available after loading.
TEST_F(XMLDataset, DoctypeIsReadButNothingOutsideTheDocument) {
  folder.write("secret.txt", "SECRET");
  folder.write("d.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE d [\n<!ENTITY inner \"expanded\">\n"
                        "<!ENTITY outer SYSTEM \"" + folder.file("secret.txt") + "\">\n]>\n"
                        "<d><i>&inner;</i><o>&outer;</o></d>");
  QVXMLDataset dataset(TQVFilename(folder.file("d.xml")));
  dataset.load("");
  EXPECT_EQ(dataset.getDocTypeName(), "d");
  EXPECT_EQ(dataset.getValue(path("i")), "expanded");
  EXPECT_EQ(dataset.getValue(path("o")).find("SECRET"), std::string::npos);

  folder.write("ext.xml", "<!DOCTYPE e SYSTEM \"" + folder.file("missing.dtd") + "\"><e>1</e>");
  // The named DTD does not exist, and the load must succeed regardless, since the document can be
  // read without it.
  dataset.load(folder.file("ext.xml"));
  EXPECT_EQ(dataset.getValue(QVTagAddress()), "1");
  EXPECT_EQ(QVXMLDataset(TQVFilename("n.xml")).getDocTypeName(), "");
}

TEST_F(XMLDataset, EntityExpansionIsBounded) {
  // Ten levels of ten references each: 10^10 bytes if expanded without limit.
  std::string doc = "<!DOCTYPE b [<!ENTITY a0 \"xxxxxxxxxx\">";
  // Each level multiplies the size by ten: a0 stands for 10 bytes, a1 for 100, a5 for 1,000,000
  // and a9 for 10,000,000,000. The load may stop early but must not throw, and the value must stay
  // below one million bytes.
  for (int i = 1; i < 10; ++i) {
    std::string refs;
    for (int k = 0; k < 10; ++k) refs += "&a" + std::to_string(i - 1) + ";";
    doc += "<!ENTITY a" + std::to_string(i) + " \"" + refs + "\">";
  }
  doc += "]><b>&a9;</b>";
  QVXMLDataset dataset(TQVFilename("b.xml"));
  dataset.loadFromMemory(doc, "");
  EXPECT_LT(dataset.getValue(QVTagAddress()).size(), 1000000u);
}

TEST_F(XMLDataset, IterationWalksElementsInDocumentOrder) {
  QVXMLDataset dataset(TQVFilename("content.xml"));
  // An iterator that has not been advanced reports the end, even though the new document already
  // has a root.
  QVDatasetIterator fresh(&dataset);
  EXPECT_TRUE(fresh.isAtEnd());
  EXPECT_EQ(fresh.reserved(), nullptr);

  dataset.loadFromMemory(
      "<!-- head --><content><dicom><patient><name>A</name></patient></dicom>\n"
      "<dicom><patient><name>B</name></patient></dicom></content>", "");
  QVDatasetIterator it(&dataset);
  EXPECT_TRUE(it.isBeforeBegin());
  EXPECT_EQ(it.getPosition(), "");
  EXPECT_EQ(std::unique_ptr<IQVDataElement>(it.getElement()), nullptr);
  // The comment before the root and the line break between the two dicom elements are nodes of the
  // document but not stops of the walk.
  EXPECT_EQ(walk(dataset), (std::vector<std::string>{
      "|", "/dicom[0]|", "/dicom[0]/patient[0]|", "/dicom[0]/patient[0]/name[0]|A",
      "/dicom[1]|", "/dicom[1]/patient[0]|", "/dicom[1]/patient[0]/name[0]|B"}));

  it.next();
  EXPECT_EQ(it.getPosition(), "content");
  it.previous();
  EXPECT_TRUE(it.isBeforeBegin());
  // Four steps from before the beginning pass content, dicom and patient and stop at the first
  // name, whose value is A.
  it.next();
  it.next();
  it.next();
  it.next();
  EXPECT_EQ(it.getPosition(), "name");
  std::unique_ptr<IQVDataElement> current(it.current());
  EXPECT_EQ(current->getString(), "A");
  while (!it.isAtEnd()) it.next();
  EXPECT_EQ(it.getPosition(), "");
  // Stepping on at the end stays there, and one step back then returns to the last element, the
  // name with value B.
  it.next();
  EXPECT_TRUE(it.isAtEnd());
  it.previous();
  EXPECT_EQ(std::unique_ptr<IQVDataElement>(it.getElement())->getString(), "B");
  it.previous();
  EXPECT_EQ(it.getPosition(), "patient");

  // Replacing the document ends the walk instead of touching freed nodes.
  dataset.clear();
  EXPECT_TRUE(it.isAtEnd());
  EXPECT_EQ(it.getPosition(), "");
  it.previous();
  it.next();
  EXPECT_EQ(std::unique_ptr<IQVDataElement>(it.getElement()), nullptr);
}

// Equality needs the same elements in the same order with the same values, and comparing a dataset
// with itself must work too. A different value gives false silently, whereas a different element
// name also writes a trace.
TEST_F(XMLDataset, CompareWalksBothDatasets) {
  const char* text = "<c><a>1</a><b>2</b><d>3</d></c>";
  QVXMLDataset one(TQVFilename("c.xml")), two(TQVFilename("c.xml"));
  one.loadFromMemory(text, "");
  two.loadFromMemory(text, "");
  EXPECT_TRUE(one.compare(&one));
  EXPECT_TRUE(one.compare(&two));
  two.loadFromMemory("<c><a>1</a><b>2</b><d>4</d></c>", "");
  std::ostringstream trace;
  g_pDebugStream = &trace;
  EXPECT_FALSE(one.compare(&two));
  EXPECT_EQ(trace.str(), "");
  two.loadFromMemory("<c><a>1</a><b>2</b><e>3</e></c>", "");
  EXPECT_FALSE(one.compare(&two));
  g_pDebugStream = nullptr;
  // Searching backwards from position 0 can match at the very start alone, so this checks how the
  // trace begins.
  EXPECT_EQ(trace.str().rfind("datasets are not equal", 0), 0u);
}

// An element holds its value as text, and the typed setters and getters convert to and from it. A
// new element is empty, has value type 1 and keeps the address it was created with, including the
// index.
TEST(XMLDataElement, ConvertsItsText) {
  QVXMLDataset dataset(TQVFilename("e.xml"));
  std::unique_ptr<IQVDataElement> element(dataset.createElement(path("a/b", 2)));
  EXPECT_TRUE(element->isEmpty());
  EXPECT_EQ(element->getLength(), 0u);
  EXPECT_EQ(element->getValueType(), 1);
  EXPECT_EQ(element->getTagAddress(), path("a/b", 2));
  element->setSint32(-5);
  EXPECT_EQ(element->getString(), "-5");
  // The signed read honours number prefixes: a leading 0 means octal, so 010 is 8, and 0x10 is 16.
  // The unsigned read does not follow the hex prefix and gives 0 for the same text.
  element->setString("010");
  EXPECT_EQ(element->getSint32(), 8);
  element->setString("0x10");
  EXPECT_EQ(element->getSint32(), 16);
  EXPECT_EQ(element->getUint32(), 0u);
  element->setFloat64(0.5);
  EXPECT_EQ(element->getString(), "0.5");
  EXPECT_EQ(element->getLength(), 3u);
  // Dates are not supported: the setter leaves the old text 0.5 in place and the getter returns a
  // default date. The byte array getter likewise returns null and does not touch the length
  // variable.
  element->setDate(QVDate(2005, 1, 31));
  EXPECT_EQ(element->getString(), "0.5");
  EXPECT_EQ(element->getDate(), QVDate());
  uint32_t length = 77;
  EXPECT_EQ(element->getUint8Array(length), nullptr);
  EXPECT_EQ(length, 77u);
  // The number is beyond the 32-bit range, and the signed read throws instead of cutting it down.
  element->setString("99999999999");
  EXPECT_THROW(element->getSint32(), QVException);

  std::unique_ptr<IQVDataElement> copy(element->clone());
  EXPECT_EQ(copy->getTagAddress(), element->getTagAddress());
  EXPECT_EQ(copy->getString(), element->getString());
  // Changing the copy must not show in the original, so the two may not share their text.
  copy->setString("other");
  EXPECT_EQ(element->getString(), "99999999999");
}

}  // namespace
