#pragma once
// The progress window of the online update: which files come from where to where,
// and a gauge of 100 per file.
#include "Blend.h"
#include "IUpdateProgress.h"
#include "TForm.h"
#include "TLabel.h"
#include "wGauge.h"

#include <cstdint>
#include <string>

class TUpdateForm_ : public TForm, public IUpdateProgress {
public:
  explicit TUpdateForm_(TComponent* AOwner);

  // Gauge from 0 to Files x 100 at 0, and the count and size after the heading.
  void StartFiles(int32_t Files, const std::string& SizeText);
  void ShowProgress(int32_t Value) override;
  void ShowFile(const std::string& Url, const std::string& Target) override;

  void Label6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TLabel* Label1;
  TwGauge* gau_Update;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
};
