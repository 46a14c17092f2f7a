/*
 * Shows the detected monitors as tiles, lets the user adjust them and hands the selection to the
 * caller's buffers. On the first showing, the screens become records in Monitors and the records
 * become tiles in FTiles. Clicks change the tiles, and TileChoices reads their state back whenever
 * a split or a save needs it. The caller must set the buffers with SetResultBuffers before the
 * window is shown, since both the split limit and the result depend on them.
 */
#include "MonitorSetupForm.h"

#include "HostLayout.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "MonitorSetup.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "TFont.h"
#include "TScreen.h"
#include "ThemeColors.h"
#include "WinApi.h"

#include <string>

namespace {

constexpr int FormWidth = 600;
constexpr int FormHeight = 380;

TLabel* MakeLabel(TComponent* Owner, TWinControl* Parent, int Left, int Top) {
  auto* label = new TLabel(Owner);
  label->SetParent(Parent);
  label->SetBounds(Left, Top, 12, 16);
  label->SetTransparent(true);
  label->SetParentFont(false);
  // The parent's font is copied first, so that the white colour and any later style apply to this
  // label alone.
  label->Font()->Assign(*Parent->Font());
  label->Font()->SetColor(clWhite);
  return label;
}

}  // namespace

// Only the lowest bit of Flags counts here: 1 and 3 turn AutoSave on, 0 and 2 leave it off.
TQRBMonitorForm::TQRBMonitorForm(TComponent* AOwner, int Flags) : TForm(AOwner), AutoSave((Flags & 1) != 0) {
  Name = "QRBMonitorForm";
  SetBorderStyle(bsNone);
  SetBounds(0, 0, FormWidth, FormHeight);
  SetColor(ThemeColorDark);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  TitlePanel = new TPanel(this);
  TitlePanel->SetParent(this);
  TitlePanel->SetHeight(30);
  TitlePanel->SetAlign(alTop);
  TitlePanel->SetBevelOuter(bvNone);
  TitlePanel->SetBevelInner(bvNone);
  TitlePanel->SetCaption("");
  TitlePanel->SetColor(ThemeColorDark);
  TitleGradient = new TwBlendPaint(this);
  TitleGradient->SetParent(TitlePanel);
  TitleGradient->SetAlign(alClient);
  TitleGradient->SetColor(ThemeColorDark);
  TitleGradient->SetEndColor(ThemeColorLight);
  TitleGradient->SetFillType(gCenter);

  // Centred by the width of the built-in caption, whatever the language table says.
  TitleLabel = MakeLabel(this, TitleGradient, 0, 8);
  TitleLabel->Font()->SetStyle(TFontStyles() << fsBold);
  TitleLabel->SetCaption("Monitor Setup");
  TitleLabel->SetLeft(FormWidth / 2 - TitleLabel->Width() / 2 - 5);
  TitleLabel->SetCaption(LanguageText(34, "Monitor Setup"));
  SetTitleControl(TitleLabel);
  CloseLabel = MakeLabel(this, TitleGradient, 580, 2);
  CloseLabel->Font()->SetStyle(TFontStyles() << fsBold);
  CloseLabel->Font()->SetSize(12);
  CloseLabel->SetCaption("x");

  TileArea = new TPanel(this);
  TileArea->SetParent(this);
  TileArea->SetBounds(20, 50, 560, 300);
  TileArea->SetBevelInner(bvRaised);
  TileArea->SetBevelOuter(bvLowered);
  TileArea->SetCaption("");
  TileArea->SetColor(clGray);

  SaveButton = new TButton(this);
  SaveButton->SetParent(this);
  SaveButton->SetCaption(LanguageText(26, "Speichern"));
  SaveButton->SetLeft(FormWidth - SaveButton->Width() - 18);
  SaveButton->SetTop(FormHeight - SaveButton->Height() - 5);

  // The hint sits just below the tiles, at 50 + 300 + 5 = 355.
  HintLabel = MakeLabel(this, this, 20, TileArea->Top() + TileArea->Height() + 5);
  HintLabel->Font()->SetSize(10);
  HintLabel->SetCaption(
      LanguageText(35, "rechts click = aktivieren/deaktivieren      links click = Menü rechts/links"));

  const TMouseEvent drag = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    TitleMouseDown(S, B, Sh, X, Y);
  };
  TitleGradient->OnMouseDown = drag;
  TitleLabel->OnMouseDown = drag;
  CloseLabel->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    CloseLabelMouseDown(S, B, Sh, X, Y);
  };
  SaveButton->OnClick = [this](TObject*) { SaveSelection(); };
  OnShow = [this](TObject* S) { FormShow(S); };

  RoundTopCorners(this);
}

// The form stores the pointers without taking ownership, so the buffers must outlive its use of
// them. Table needs room for Maximum entries.
void TQRBMonitorForm::SetResultBuffers(std::unique_ptr<TMonitorRecord>* Table, int Maximum, int32_t* Count) {
  FResultTable = Table;
  FResultMaximum = Maximum;
  FResultCount = Count;
}

void TQRBMonitorForm::FormShow(TObject*) {
  // Showing the window again must not detect the monitors anew, as that would discard splits and
  // add a second set of tiles.
  if (FShownOnce) return;
  FShownOnce = true;
  // The primary screen need not start at the desktop's origin here.
  CenterOnMonitor(this, Monitor);
  DetectMonitors();
  BuildTiles();
  // The count is that of records, not screens: one very wide screen gives two records, so the
  // window stays open for a choice.
  if (AutoSave && Monitors.size() == 1) {
    SaveSelection();
    // Posting leaves the message in the queue until this handler has returned.
    PostMessage(Handle(), WM_CLOSE, 0, 0);
  }
}

void TQRBMonitorForm::DetectMonitors() {
  std::vector<TRect> screens;
  for (int i = 0; i < Screen->MonitorCount(); ++i) screens.push_back(Screen->Monitors(i).BoundsRect);
  Monitors = DetectMonitorRecords(screens);
}

void TQRBMonitorForm::BuildTiles() {
  // Places come back in the order of Monitors, so k stands for the same monitor in both lists.
  const std::vector<TTilePlace> places = PlaceTiles(Monitors, TileArea->Width(), TileArea->Height());
  if (places.empty()) return;
  TileArea->Hide();
  for (size_t k = 0; k < places.size(); ++k) {
    auto* tile = new TQRBMonitor(this);
    tile->SetBoundsRect(places[k].Bounds);
    // The caption counts from 1, while the number in Tag starts at 0.
    tile->SetCaption(std::to_string(k + 1));
    // Tag is the link back to the record: the split request and TileChoices both use it as the
    // MonitorID.
    tile->Tag = Monitors[k].MonitorID;
    tile->OwnerForm = this;
    if (!Monitors[k].Used) tile->DisabledCover->Show();
    tile->SetParent(TileArea);
    tile->DrawTile();
    FTiles.push_back(tile);
  }
  // SetMenuSide also redraws the tile, so the inner panels follow the side chosen by the
  // placement.
  for (size_t k = 0; k < places.size(); ++k) FTiles[k]->SetMenuSide(places[k].MenuSide);
  TileArea->Show();
}

void TQRBMonitorForm::SplitMonitor(int32_t MonitorID) {
  const int32_t least = LeastHost().cx;
  // The tiles are read here, before they are deleted, so that the other monitors' settings reach
  // their records.
  const TSplitResult result = SplitMonitorRecord(Monitors, FResultMaximum, MonitorID, TileChoices(), least);
  // An unknown MonitorID gives no message; the function just returns below.
  if (result == TSplitResult::TableFull || result == TSplitResult::HalvesTooNarrow) {
    const std::string why =
        result == TSplitResult::TableFull
            ? "xLumo nutzt höchstens " + std::to_string(FResultMaximum) + " Monitore."
            : "jede Hälfte wäre schmaler als " + std::to_string(least) +
                  " Pixel, die das Menü und ein Viewport nebeneinander brauchen.";
    MessageBox(Handle(), "Der Monitor kann nicht geteilt werden: " + why, "xLumo - Info", MB_OK | MB_ICONINFORMATION);
  }
  if (result != TSplitResult::Split) return;
  TileArea->Hide();
  // BuildTiles appends to FTiles, so the old tiles must go first or the indices would no longer
  // match Monitors.
  DeleteTiles();
  TileArea->Show();
  BuildTiles();
}

void TQRBMonitorForm::SaveSelection() {
  // Without both buffers nothing is written and the window merely closes. The count is written
  // even when it is 0, which happens when every tile is switched off.
  if (FResultTable && FResultCount)
    *FResultCount = SelectMonitorRecords(Monitors, FResultMaximum, TileChoices(), FResultTable);
  Close();
}

int32_t TQRBMonitorForm::TileMenuSide(int32_t MonitorID) const { return TileMenuSideOf(TileChoices(), MonitorID); }

bool TQRBMonitorForm::TileEnabled(int32_t MonitorID) const { return TileEnabledOf(TileChoices(), MonitorID); }

void TQRBMonitorForm::TitleMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  // The mouse capture from the press has to be released before the system command can take over
  // the mouse.
  ReleaseCapture();
  // SendMessage waits for the command to finish, so the window is raised afterwards.
  SendMessage(Handle(), WM_SYSCOMMAND, 0xF012, 0);
  BringToFront();
}

void TQRBMonitorForm::CloseLabelMouseDown(TObject*, TMouseButton, TShiftState, int, int) { Close(); }

void TQRBMonitorForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SPLITMONITOR) {
    // The number comes from the tile's Tag. The tile that posted it may be deleted here, because
    // its mouse handler has already returned.
    SplitMonitor(static_cast<int32_t>(Message.WParam));
    return;
  }
  TForm::WndProc(Message);
}

// This is a fresh snapshot on each call, so later clicks do not alter a list already taken.
TTileChoices TQRBMonitorForm::TileChoices() const {
  TTileChoices choices;
  for (const TQRBMonitor* tile : FTiles)
    choices.push_back({static_cast<int32_t>(tile->Tag), tile->MenuSide(), tile->TileEnabled()});
  return choices;
}

void TQRBMonitorForm::DeleteTiles() {
  while (!FTiles.empty()) {
    // The tile is deleted before its pointer is dropped; the loop leaves FTiles empty for the next
    // build.
    delete FTiles.back();
    FTiles.pop_back();
  }
}
