// A bit writer for hand-made MPEG video bits: values of a given width and
// code strings of '0' and '1' (other characters are skipped), most
// significant bit first, padded with zeros to a whole byte.
#ifndef VZ_TESTS_MPEGSTREAM_BITWRITER_H
#define VZ_TESTS_MPEGSTREAM_BITWRITER_H

#include <cstdint>
#include <vector>

namespace pgsttest {
namespace bits {

class BitWriter {
 public:
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; i--) bit((value >> i) & 1);
  }
  void put(const char *code) {
    for (; *code; code++)
      if (*code == '0' || *code == '1') bit(*code - '0');
  }
  void align() {
    while (n_) bit(0);
  }
  void start_code(int code) {
    align();
    for (int b : {0, 0, 1, code}) bytes_.push_back((uint8_t)b);
  }
  const std::vector<uint8_t> &bytes() {
    align();
    return bytes_;
  }

 private:
  void bit(int b) {
    acc_ = (uint8_t)((acc_ << 1) | b);
    if (++n_ == 8) {
      bytes_.push_back(acc_);
      acc_ = 0;
      n_ = 0;
    }
  }
  std::vector<uint8_t> bytes_;
  uint8_t acc_ = 0;
  int n_ = 0;
};

}  // namespace bits
}  // namespace pgsttest

#endif
