// Raw deflate data decoded only to see whether it holds together: the cabinet reader's check of
// a folder's MSZIP blocks before the system library decodes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct TInflateCheckState;

class TInflateCheck {
 public:
  // Without history every block is decoded alone: its matches reach only into itself.
  explicit TInflateCheck(bool WithHistory);
  ~TInflateCheck();
  TInflateCheck(const TInflateCheck&) = delete;
  TInflateCheck& operator=(const TInflateCheck&) = delete;

  // A new folder: the next block has no history; or, when the folder continues data whose start
  // is not at hand, 32 KB of zeros, so that matches may reach back into it.
  void Reset(bool Continued);
  // Whether the Bytes at Data are one deflate stream that ends within them and decodes to
  // exactly Size bytes, its matches reaching back into the output of the blocks since Reset
  // (32 KB of it) and no further.
  bool NextBlock(const uint8_t* Data, size_t Bytes, int32_t Size);

 private:
  std::unique_ptr<TInflateCheckState> FState;  // buffers kept from one block to the next
};
