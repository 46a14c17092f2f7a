#pragma once
// A list of strings with an object per string; controls give their items as one.
#include "SysUtils.h"
#include "TObject.h"

#include <string>

class EStringListError : public Exception {
public:
  using Exception::Exception;
};

class TStrings : public TObject {
public:
  virtual int Count() const = 0;
  virtual std::string Get(int Index) const = 0;
  virtual void Put(int Index, const std::string& S);
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* AObject);
  virtual void Insert(int Index, const std::string& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  // Appends the string and returns its index.
  virtual int Add(const std::string& S);
  int AddObject(const std::string& S, TObject* AObject);
  void InsertObject(int Index, const std::string& S, TObject* AObject);
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  // First index of the string compared without regard to case, or -1.
  virtual int IndexOf(const std::string& S) const;
  int IndexOfObject(TObject* AObject) const;
  void AddStrings(const TStrings& Strings);
  // Replaces the content with that of Source.
  virtual void Assign(const TStrings& Source);
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}

  std::string operator[](int Index) const { return Get(Index); }
  std::string Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const std::string& S) { Put(Index, S); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

  // The lines joined with "\n" after each; SetText splits at CR LF, LF or CR.
  std::string Text() const;
  void SetText(const std::string& Value);

  // Reads a text file with CR LF or LF line ends (Windows-1252 text is converted to
  // UTF-8); throws EFOpenError when it cannot be read.
  virtual void LoadFromFile(const std::string& FileName);
  // The same from the bytes of such a file.
  void LoadFromBytes(const std::string& Bytes);
  // Writes every line followed by CR LF, through a temporary file and a rename;
  // throws EFCreateError when it cannot be written.
  void SaveToFile(const std::string& FileName) const;

protected:
  [[noreturn]] void IndexError(int Index) const;
};
