// A buffered stream: an 8192-byte buffer in front of another stream, so that many small reads
// and writes reach it in large blocks, with random access for reading and writing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"

// Sizes and positions of a buffered stream are 32-bit signed: it stops short of 2 GB with an error.
constexpr int64_t MaxStreamBytes = INT32_MAX;

class TBufferedStream : public TStream {
 public:
  static constexpr int32_t DefaultBufferSize = 8192;

  // Inner stays the caller's; Name names the stream in errors. A stream that is only written
  // front to back may take a larger buffer, for fewer and larger writes. The buffer is taken
  // when it is first needed: a stream written by writes of its size never takes one.
  explicit TBufferedStream(TStream& Inner, std::string Name = "", int32_t BufferSize = DefaultBufferSize);
  // Writes pending bytes, but cannot report a failure there: writers call Flush (or Close)
  // before they free the stream.
  ~TBufferedStream() override;
  TBufferedStream(const TBufferedStream&) = delete;
  TBufferedStream& operator=(const TBufferedStream&) = delete;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  // soEnd counts back from the logical end whatever Offset's sign. A seek within the bytes read
  // ahead keeps them.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

  // Hands pending bytes to the inner stream; EWriteError when it does not take them all.
  void Flush();
  // Makes B the next byte that Read gives; EStreamError when no byte was read from the buffer.
  void PutBack(uint8_t B);
  // The stream's refusal (EStreamError naming it) of a position past its limit.
  void CheckBelowLimit(int64_t Position) const;

 protected:
  // After this the stream refuses every call (its inner stream is gone).
  void DetachInner() { FInner = nullptr; }
  // For an inner stream just opened: its position is then known without asking it.
  void InnerAtStart() { FInnerPosition = 0; }
  // EStreamError once the inner stream is gone.
  void CheckOpen() const;
  const std::string& Name() const { return FName; }
  enum TBufferText { btSeekError = 1, btInvalidOrigin = 2, btPutbackOverflow = 3 };
  // The text of a failure of the stream's own; "Invalid seek origin" has a %d for the origin.
  virtual std::string ErrorText(TBufferText Which) const;

 private:
  enum TState : uint8_t { bsIdle, bsReading, bsWriting };
  TStream& Inner() const;
  // Reading: read-ahead bytes not consumed (zero or negative); writing: pending bytes; idle: 0.
  int64_t BufferOffset() const;
  // The larger of the logical position and the inner stream's size.
  int64_t LogicalSize();
  bool FillBuffer();
  // A read of at least a buffer's size, once the buffer is used up, goes straight to Dest:
  // one inner call and no copy; so does a write of that size with nothing pending.
  int32_t ReadDirect(uint8_t* Dest, int32_t Count);
  int32_t WriteDirect(const uint8_t* Source, int32_t Count);
  bool FlushBuffer();
  uint8_t* Buffer();
  // The inner stream's position, asked for only when the stream has not followed it: under
  // some systems each query is two calls.
  int64_t InnerPosition();
  // Writes to the inner stream, following its position; the count it took.
  int32_t InnerWrite(const uint8_t* Source, int32_t Count);
  [[noreturn]] void RaiseWriteError() const;

  TStream* FInner;
  std::string FName;
  int32_t FBufferSize;
  std::unique_ptr<uint8_t[]> FBuffer;
  int64_t FInnerPosition = -1;  // -1 while not known
  // Invariant: 0 <= FPos <= FEnd <= the buffer's size. Reading, bytes FPos..FEnd are read
  // ahead; writing, bytes 0..FPos are pending and FEnd is the buffer's end.
  int32_t FPos = 0;
  int32_t FEnd = 0;
  int64_t FBufferStart = 0;  // reading: the inner stream's position of the buffer's first byte
  TState FState = bsIdle;
};
