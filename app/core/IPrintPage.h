#pragma once
// The print dialog as the core sees it. The output's print dialog implements it; the
// core never includes an output header.
#include <string>
#include <vector>

class IPrintPage {
public:
  virtual ~IPrintPage() = default;
  // Fills the own-template list anew with these names, in their order.
  virtual void SetTemplateNames(const std::vector<std::string>& /*Names*/) {}
};
