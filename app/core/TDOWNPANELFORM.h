#pragma once
// The download panel of the web-portal mode: a stay-on-top tool window with the
// progress of the current file and list, the library's status line, speed, remaining
// time, file number and queue length, and a button that cancels the running list. The
// main window creates it hidden and writes the download commands into it.
#include "Blend.h"
#include "TForm.h"
#include "TLabel.h"
#include "TPanel.h"
#include "wAnimate.h"
#include "wGauge.h"

class TDOWNPANELFORM : public TForm {
public:
  explicit TDOWNPANELFORM(TComponent* AOwner);
  // Whoever owns the panel, the main window no longer points at it afterwards.
  ~TDOWNPANELFORM() override;

  void FormShow(TObject* Sender);
  // Title strip and title: moves the window, translucent meanwhile.
  void Label6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // "X": hides the panel; it keeps its values and goes on receiving them.
  void Label7Click(TObject* Sender);
  // "Abbrechen": the running list stops before its next file.
  void wColorBtn1Click(TObject* Sender);

  TPanel* PAN_DOWNLOAD_NEW;
  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TwGauge* GAU_FILE;
  TwGauge* GAU_COMPL;
  TLabel* DOWNLOAD_STATUS;
  TLabel* Label73;
  TLabel* DOWN_SPEED;
  TLabel* Label63;
  TLabel* DOWNLOAD_REMAIN;
  TLabel* Label66;
  TLabel* DOWNLOAD_OF;
  TLabel* Label65;
  TLabel* DOWNLOAD_QUEUE;
  TwColorBtn* wColorBtn1;
};
