/*
 * Keeps one constructor per form kind and makes forms through it; a kind with an empty entry, or
 * whose constructor returns null, gets a bare borderless TForm with the same owner.
 */
#include "FormConstructors.h"

#include "TForm.h"

std::array<TFormConstructor, static_cast<size_t>(TFormKind::Count)> FormConstructors;

void SetFormConstructor(TFormKind Kind, TFormConstructor Constructor) {
  FormConstructors[static_cast<size_t>(Kind)] = std::move(Constructor);
}

TForm* CreateTableForm(TFormKind Kind, TComponent* Owner, const TFormArgs& Args) {
  const TFormConstructor& constructor = FormConstructors[static_cast<size_t>(Kind)];
  if (constructor)
    if (TForm* form = constructor(Owner, Args)) return form;
  auto* form = new TForm(Owner);
  form->SetBorderStyle(bsNone);
  return form;
}
