// The buffered stream.
#include "BufferedStream.h"

#include <algorithm>
#include <cstring>

// Puts one buffer in front of another stream and shares it between reads and writes: FState tells
// whether it holds bytes read ahead, bytes still to be written, or neither. Read refills it
// through FillBuffer, Write empties it through FlushBuffer, and a transfer of at least a buffer's
// size goes past it when it holds nothing. FInnerPosition follows the inner stream through these
// calls, so the position is asked for only while it is -1. Bytes read ahead put the inner stream
// past the logical position and pending bytes leave it behind, so a change of direction has to
// settle that difference first.
TBufferedStream::TBufferedStream(TStream& Inner, std::string Name, int32_t BufferSize)
    : FInner(&Inner), FName(std::move(Name)), FBufferSize(BufferSize) {}

TBufferedStream::~TBufferedStream() {
  // Once a derived class has called DetachInner there is nothing left to write to and pending
  // bytes are dropped, so it has to flush before it detaches.
  if (FState != bsWriting || !FInner) return;
  try {
    FlushBuffer();
  } catch (const Exception&) {
    // Nowhere to report it from a destructor; Flush is the reporting path.
  }
}

std::string TBufferedStream::ErrorText(TBufferText Which) const {
  switch (Which) {
    case btSeekError: return "Seek error";
    case btInvalidOrigin: return "Invalid seek origin (%d)";
    case btPutbackOverflow: return "Putback overflow";
  }
  return "";
}

void TBufferedStream::CheckOpen() const {
  if (!FInner) throw EStreamError("The stream \"" + FName + "\" is closed");
}

TStream& TBufferedStream::Inner() const {
  CheckOpen();
  return *FInner;
}

// Added to the inner position this gives the logical one. After a fill of 8192 bytes from position
// 0 with 100 consumed, it is 100 - 8192 = -8092, and 8192 - 8092 = 100.
int64_t TBufferedStream::BufferOffset() const {
  if (FState == bsReading) return FPos - FEnd;
  if (FState == bsWriting) return FPos;
  return 0;
}

// Pending bytes can reach past the inner stream's end: 1000 bytes there and 50 pending behind them
// make 1050.
int64_t TBufferedStream::LogicalSize() { return std::max(InnerPosition() + BufferOffset(), Inner().Size()); }

uint8_t* TBufferedStream::Buffer() {
  if (!FBuffer) FBuffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(FBufferSize));
  return FBuffer.get();
}

int64_t TBufferedStream::InnerPosition() {
  if (FInnerPosition < 0) FInnerPosition = Inner().Position();
  return FInnerPosition;
}

int32_t TBufferedStream::InnerWrite(const uint8_t* Source, int32_t Count) {
  const int64_t Start = InnerPosition();
  // Checked before a byte moves and while the position is still known, so a refused write leaves
  // the inner stream untouched.
  CheckBelowLimit(Start + Count);
  FInnerPosition = -1;  // a failure leaves it unknown
  const int32_t Done = std::max(Inner().Write(Source, Count), 0);
  FInnerPosition = Start + Done;
  return Done;
}

void TBufferedStream::RaiseWriteError() const {
  throw EWriteError("Cannot write to " + (FName.empty() ? std::string("the stream") : "\"" + FName + "\"") +
                    "; the disk may be full");
}

void TBufferedStream::CheckBelowLimit(int64_t Position) const {
  if (Position > MaxStreamBytes)
    throw EStreamError((FName.empty() ? std::string("The stream") : "\"" + FName + "\"") +
                       " reaches 2 GB; files of 2 GB or more are not supported");
}

bool TBufferedStream::FillBuffer() {
  int64_t Start = InnerPosition();
  FInnerPosition = -1;
  int32_t Bytes = std::max(Inner().Read(Buffer(), FBufferSize), 0);
  FInnerPosition = Start + Bytes;
  CheckBelowLimit(Start + Bytes);
  FBufferStart = Start;
  FPos = 0;
  FEnd = Bytes;
  FState = Bytes > 0 ? bsReading : bsIdle;
  return Bytes > 0;
}

int32_t TBufferedStream::ReadDirect(uint8_t* Dest, int32_t Count) {
  int64_t Start = InnerPosition();
  FInnerPosition = -1;
  int32_t Bytes = std::max(Inner().Read(Dest, Count), 0);
  FInnerPosition = Start + Bytes;
  CheckBelowLimit(Start + Bytes);
  FPos = FEnd = 0;
  FState = bsIdle;
  return Bytes;
}

int32_t TBufferedStream::WriteDirect(const uint8_t* Source, int32_t Count) {
  FPos = FEnd = 0;
  FState = bsIdle;
  if (InnerWrite(Source, Count) != Count) RaiseWriteError();
  return Count;
}

bool TBufferedStream::FlushBuffer() {
  // The buffer counts as empty before the write is tried, so neither the destructor nor a later
  // Flush repeats a write that failed.
  int32_t Pending = FPos;
  FPos = 0;
  FState = bsIdle;
  if (Pending == 0) return true;
  return InnerWrite(FBuffer.get(), Pending) == Pending;
}

void TBufferedStream::Flush() {
  if (FState == bsWriting && !FlushBuffer()) RaiseWriteError();
}

int32_t TBufferedStream::Read(void* Buffer, int32_t Count) {
  Flush();
  // A write that exactly filled the buffer leaves the state idle with FPos 0 and FEnd at the
  // buffer's size; without this reset the loop would hand out those old bytes as data read.
  if (FState != bsReading) FPos = FEnd = 0;
  uint8_t* Dest = static_cast<uint8_t*>(Buffer);
  int32_t Total = 0;
  while (Count > 0) {
    // With 100 bytes left in the buffer, a read of 10000 copies these 100 and fetches the other
    // 9900 directly. The direct read ends the loop even when it comes back short.
    if (FPos == FEnd && Count >= FBufferSize) return Total + ReadDirect(Dest, Count);
    if (FPos == FEnd && !FillBuffer()) break;
    int32_t Bytes = std::min(Count, FEnd - FPos);
    std::memcpy(Dest, FBuffer.get() + FPos, static_cast<size_t>(Bytes));
    FPos += Bytes;
    Dest += Bytes;
    Count -= Bytes;
    Total += Bytes;
  }
  return Total;
}

int32_t TBufferedStream::Write(const void* Buffer, int32_t Count) {
  // Read-ahead bytes are dropped: the write lands at the logical position.
  if (FState == bsReading) FInnerPosition = Inner().Seek(BufferOffset(), soCurrent);
  const uint8_t* Src = static_cast<const uint8_t*>(Buffer);
  // Only with nothing pending may a write skip the buffer, or it would overtake earlier bytes.
  // With 100 pending, a write of 8192 fills the buffer with 8092, flushes, and keeps 100.
  if (FState != bsWriting && Count >= FBufferSize) return WriteDirect(Src, Count);
  if (FState != bsWriting) {
    FPos = 0;
    FEnd = FBufferSize;
  }
  int32_t Total = 0;
  while (Count > 0) {
    int32_t Bytes = std::min(Count, FEnd - FPos);
    std::memcpy(this->Buffer() + FPos, Src, static_cast<size_t>(Bytes));
    FPos += Bytes;
    FState = bsWriting;
    Src += Bytes;
    Count -= Bytes;
    if (FPos == FEnd) Flush();
    Total += Bytes;
  }
  // The last flush emptied the buffer, or Count was 0 and a reading state has to end, its
  // read-ahead having been given up above.
  if (FPos == 0) FState = bsIdle;
  return Total;
}

int64_t TBufferedStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Reading, the position follows from the buffer, with no call on the inner stream: it stands
  // at the buffer's end.
  CheckOpen();
  const int64_t Current = FState == bsReading ? FBufferStart + FPos : InnerPosition() + BufferOffset();
  int64_t New;
  switch (Origin) {
    case soBeginning: New = Offset; break;
    case soCurrent: New = Current + Offset; break;
    // In a stream of 1000 bytes, offsets 10 and -10 both lead to 990.
    case soEnd: New = LogicalSize() - (Offset < 0 ? -Offset : Offset); break;
    default: throw Exception(Format(ErrorText(btInvalidOrigin).c_str(), static_cast<int>(Origin)));
  }
  CheckBelowLimit(New);
  if (New == Current) return New;
  // A move within the bytes read ahead keeps them: a reader that steps over a few bytes, or goes
  // back to a record it has just read, costs no refill.
  const int64_t BufferStart = Current - FPos;
  // With the buffer starting at 8192 and FPos at 100, a seek to 8200 only sets FPos to 8. The
  // position just behind the last byte also counts as inside; the next Read then refills.
  if (FState == bsReading && New >= BufferStart && New <= BufferStart + FEnd) {
    FPos = static_cast<int32_t>(New - BufferStart);
    return New;
  }
  if (FState == bsWriting && !FlushBuffer()) throw EStreamError(ErrorText(btSeekError));
  FInnerPosition = -1;  // a failure leaves it unknown
  FInnerPosition = Inner().Seek(New, soBeginning);
  FPos = FEnd = 0;
  FState = bsIdle;
  return New;
}

void TBufferedStream::SetSize(int64_t NewSize) {
  CheckBelowLimit(NewSize);
  Flush();
  FInnerPosition = -1;
  Inner().SetSize(NewSize);
  FPos = FEnd = 0;
  FState = bsIdle;
}

void TBufferedStream::PutBack(uint8_t B) {
  // FPos is also 0 after a direct read, so a byte that went past the buffer cannot be put back.
  if (FPos <= 0) throw EStreamError(ErrorText(btPutbackOverflow));
  FBuffer[--FPos] = B;
}
