// Keeps a child program's console output inside a rectangle of the screen:
// while installed, the handler on interrupt 29h (DOS's fast console output,
// through which every character of the child passes) writes each character
// with the BIOS and scrolls the rectangle by itself.
#pragma once

#include <cstdint>
#include <memory>

#include "dos/machine.h"

namespace zymlan::screen {

class Confinement {
 public:
  explicit Confinement(dos::Machine& machine);
  ~Confinement();
  Confinement(const Confinement&) = delete;
  Confinement& operator=(const Confinement&) = delete;

  // Stores the rectangle, keeps the vector in place now and points
  // interrupt 29h at the handler (DOS functions 35h and 25h). Calls do not
  // nest: each is paired with a release.
  void confine_console_output(uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
  // Puts the kept vector back.
  void release_console_output();

  dos::FarPtr handler_address() const { return handler_; }

 private:
  // What the handler reads; written only while it is not installed.
  struct Record {
    uint8_t top = 0;
    uint8_t left = 0;
    uint8_t bottom = 0;
    uint8_t right = 0;
    uint8_t attribute = 0;
  };
  static void handle(dos::Machine& machine, const Record& record, dos::Registers& regs);

  dos::Machine& machine_;
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
  dos::FarPtr handler_;
  dos::FarPtr saved_;
};

}  // namespace zymlan::screen
