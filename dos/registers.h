// The 8086 registers that an interrupt handler is given and answers in.
#pragma once

#include <cstdint>

namespace dos {

struct Registers {
  static constexpr uint16_t kCarryFlag = 0x0001;
  static constexpr uint16_t kZeroFlag = 0x0040;

  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t bp = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
  uint16_t flags = 0;

  uint8_t al() const { return low(ax); }
  uint8_t ah() const { return high(ax); }
  uint8_t bl() const { return low(bx); }
  uint8_t bh() const { return high(bx); }
  uint8_t cl() const { return low(cx); }
  uint8_t ch() const { return high(cx); }
  uint8_t dl() const { return low(dx); }
  uint8_t dh() const { return high(dx); }

  void set_al(uint8_t value) { set_low(ax, value); }
  void set_ah(uint8_t value) { set_high(ax, value); }
  void set_bl(uint8_t value) { set_low(bx, value); }
  void set_bh(uint8_t value) { set_high(bx, value); }
  void set_cl(uint8_t value) { set_low(cx, value); }
  void set_ch(uint8_t value) { set_high(cx, value); }
  void set_dl(uint8_t value) { set_low(dx, value); }
  void set_dh(uint8_t value) { set_high(dx, value); }

  bool carry() const { return (flags & kCarryFlag) != 0; }
  void set_carry(bool on) {
    flags = static_cast<uint16_t>(on ? flags | kCarryFlag : flags & ~kCarryFlag);
  }

 private:
  static uint8_t low(uint16_t word) { return static_cast<uint8_t>(word); }
  static uint8_t high(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
  static void set_low(uint16_t& word, uint8_t value) {
    word = static_cast<uint16_t>((word & 0xFF00) | value);
  }
  static void set_high(uint16_t& word, uint8_t value) {
    word = static_cast<uint16_t>((word & 0x00FF) | (value << 8));
  }
};

}  // namespace dos
