// The function numbers (AH) of DOS on interrupt 21h, of the expanded memory
// manager on interrupt 67h and of the extended memory manager's entry
// point: one name each for the machine's handlers and the programs that
// call them.
#pragma once

#include <cstdint>

namespace dos {

namespace dos_function {
constexpr uint8_t kVector = 0x21;
constexpr uint8_t kSetVector = 0x25;       // AL = interrupt, DS:DX = handler
constexpr uint8_t kParseFileName = 0x29;   // DS:SI into the FCB at ES:DI, AL = flags
constexpr uint8_t kSetDate = 0x2B;
constexpr uint8_t kGetVersion = 0x30;
constexpr uint8_t kGetVector = 0x35;       // AL = interrupt; ES:BX = handler
constexpr uint8_t kCreate = 0x3C;          // DS:DX, CX = attributes
constexpr uint8_t kOpen = 0x3D;            // DS:DX, AL = mode
constexpr uint8_t kClose = 0x3E;           // BX = handle
constexpr uint8_t kRead = 0x3F;            // BX = handle, CX bytes to DS:DX
constexpr uint8_t kWrite = 0x40;           // BX = handle, CX bytes from DS:DX
constexpr uint8_t kDelete = 0x41;          // DS:DX
constexpr uint8_t kSeek = 0x42;            // BX = handle, CX:DX from AL
constexpr uint8_t kDeviceControl = 0x44;   // AL = what, BX = handle
constexpr uint8_t kIsRemoteHandle = 0x0A;  // AL of kDeviceControl
constexpr uint8_t kAllocate = 0x48;        // BX paragraphs
constexpr uint8_t kFree = 0x49;            // the block at ES
constexpr uint8_t kResize = 0x4A;          // the block at ES to BX paragraphs
constexpr uint8_t kExec = 0x4B;            // DS:DX program, ES:BX parameter block
constexpr uint8_t kExit = 0x4C;            // AL = return code
constexpr uint8_t kReturnCode = 0x4D;      // of the last child
constexpr uint8_t kListOfLists = 0x52;     // into ES:BX
constexpr uint8_t kCreateUnique = 0x5A;    // in the directory at DS:DX
constexpr uint8_t kCurrentPsp = 0x62;      // into BX
}  // namespace dos_function

namespace ems_function {
constexpr uint8_t kStatus = 0x40;
constexpr uint8_t kFrameSegment = 0x41;
constexpr uint8_t kPageCounts = 0x42;
constexpr uint8_t kAllocate = 0x43;    // BX pages
constexpr uint8_t kMap = 0x44;         // logical page BX of handle DX into physical page AL
constexpr uint8_t kDeallocate = 0x45;  // handle DX
constexpr uint8_t kVersion = 0x46;
}  // namespace ems_function

namespace xms_function {
constexpr uint8_t kVersion = 0x00;
constexpr uint8_t kFreeSpace = 0x08;
constexpr uint8_t kAllocate = 0x09;  // DX KiB
constexpr uint8_t kFree = 0x0A;      // handle DX
constexpr uint8_t kMove = 0x0B;      // the structure at DS:SI
}  // namespace xms_function

// AX for a call: the function number in AH, `al` in AL.
constexpr uint16_t function_ax(uint8_t function, uint8_t al = 0) {
  return static_cast<uint16_t>(function << 8 | al);
}

}  // namespace dos
