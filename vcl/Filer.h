#pragma once
// Readers and writers of forms call DefineProperties with a filer; a component declares there
// the data it streams besides its published properties.
#include <functional>
#include <string>

#include "Classes.h"

class TFiler : public TObject {
public:
  using TStreamProc = std::function<void(TStream& Stream)>;
  // Binary data under Name: ReadData gets a stream holding exactly the stored bytes, WriteData
  // fills an empty stream. HasData false means there is nothing to write.
  virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                                    bool HasData) = 0;
};
