// The engine's buffered stream: the platform's, with the error texts of the "S_Stream" table.
#pragma once
#include <string>

#include "BufferedStream.h"

class TS_BufferStream : public TBufferedStream {
 public:
  using TBufferedStream::TBufferedStream;

 protected:
  std::string ErrorText(TBufferText Which) const override;
};
