#pragma once
// The report window of a monitor: a page with a header picture that shows the written
// reports of the patients whose series are loaded. BDT reports are laid out through the
// template Report.inf of the program folder, RTF reports are shown as they are.
#include "IReportWindow.h"
#include "TForm.h"

#include <string>
#include <vector>

class TBDTParser;
class TImage;
class TPanel;
class TRxRichEdit;
class TImageStore;
struct THeaderInfo;
struct TIndexRow;

class TREPORT_FORM : public TForm, public IReportWindow {
public:
  explicit TREPORT_FORM(TComponent* AOwner);
  ~TREPORT_FORM() override;

  TPanel* PAN_REPORT;
  TPanel* PAN_CLIENT;
  TImage* IMG_BORDER;
  TImage* HeadImage;
  TPanel* PAN_REP_TOP;
  TPanel* PAN_REP_BOTTOM;
  TRxRichEdit* REPORT_EDIT;

  // Lays the page out, loads the header, shows the first report and, with two or more
  // reports, the selection window in the upper left corner.
  void FormShow(TObject* Sender);
  // The number of reports of the loaded patients.
  int CountReports();
  // The title of report I; empty when there is none.
  void ReportTitle(int I, std::string& Title);
  void ShowFirstReport();
  // Shows report I; nothing when the report list is empty.
  void ShowReport(int I);
  void LoadHeadImage();

  // The first line of REPORT_EDIT; false when it holds no text.
  bool FirstReportLine(std::string& Line) const override;
  // Prints REPORT_EDIT on the current printer; the PDF file written, if any.
  std::string PrintReport(const std::string& Title) override;

  // Renders Report.inf for the parser's report, appending paragraphs to Edit.
  void RenderTemplate(TBDTParser* Parser, TRxRichEdit* Edit);
  static void SetTextStyle(TRxRichEdit* Edit, bool Bold, bool StrikeOut, bool Underline, bool Italic);
  // Places no picture.
  static int InsertImage(const std::string& Text, TRxRichEdit* Edit);
  // The first "DD.MM.YYYY" or "DD.MM.YY" in the text, else "unbekannt".
  static std::string FindDate(const std::string& Text);
  // FindDate of field 6320.
  static std::string ReportDate(TBDTParser* Parser);
  // Day, month and the year's last two digits of "DD.MM.YYYY", without separators.
  static std::string ShortDate(const std::string& Date);

  // Where Report.inf and the header pictures are read; empty: the program folder.
  static std::string DataFolder;

private:
  // A report row with the loaded series' header it matched.
  struct TMatchedReport {
    const TIndexRow* Row;
    const THeaderInfo* Header;
  };
  std::vector<TMatchedReport> MatchingReports() const;
  static bool IsRtf(const TMatchedReport& Report);
  void ShowMatchedReport(const TMatchedReport* Report);
  void ShowReportError(const std::string& Text);
  std::string ProgramFile(const std::string& Name) const;
  void LayoutPage();
  // The page laid out and its header loaded for the window's size; a header that cannot
  // be loaded is reported when SayWhy.
  void FitPage(bool SayWhy);
  void ShowSelection(int Count);
  // A rendering lets messages through; no second one starts meanwhile.
  bool FRendering = false;
};
