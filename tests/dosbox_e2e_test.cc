// A real DOS board: DOSBox, headless, runs a batch file that asks ZYMLAN
// for a COPY, STATS, EXAM, DOS and EXIT through a mounted request directory,
// as the board's program does, and copies each answer, as DOS reads it,
// into a results directory. ZYMLAN runs on the host with the board's drive
// letters: C: the board's files, D: the staging directories, R: requests.
#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"

namespace {

using namespace std::chrono_literals;

// A .COM program that waits a quarter of a second (INT 15h, AH=86h, CX:DX
// microseconds), so that the board looks at the directory four times a
// second without spinning.
constexpr unsigned char kWaitCom[] = {0xB4, 0x86, 0xB9, 0x03, 0x00, 0xBA, 0x90, 0xD0, 0xCD, 0x15, 0xC3};

// One request of line %1 written under a temporary name and renamed into
// place; then up to 240 looks for the answer, each after clearing DOSBox's
// directory cache (RESCAN), and the answer copied to C:\RESULT.
const char* const kAskBat = R"(@echo off
R:
ren LAN%1.TMP LAN%1.REQ
set N=
:look
rescan >NUL
if exist LAN%1.RSP goto answered
C:\WAIT.COM
set N=%N%x
if "%N%"=="xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" goto late
goto look
:late
echo no answer>C:\RESULT\LAN%1.RSP
goto end
:answered
copy LAN%1.RSP C:\RESULT\LAN%1.RSP >NUL
del LAN%1.RSP
del LAN%1.ACK
:end
)";

const char* const kBoardBat = R"(@echo off
R:
echo COPY C:\BBS\FILES\DEMO.ZIP D:\STAGE\01\DEMO.ZIP>LAN01.TMP
echo.>>LAN01.TMP
echo copied for the board>>LAN01.TMP
call C:\ASK.BAT 01
D:
rescan >NUL
copy D:\STAGE\01\DEMO.ZIP C:\RESULT\COPY.ZIP >NUL
R:
echo STATS>LAN02.TMP
echo.>>LAN02.TMP
echo statistics>>LAN02.TMP
call C:\ASK.BAT 02
echo EXAM C:\BBS\FILES\DEMO.ZIP>LAN03.TMP
echo.>>LAN03.TMP
echo listing>>LAN03.TMP
call C:\ASK.BAT 03
echo DOS DIR D:\STAGE\01>LAN04.TMP
echo.>>LAN04.TMP
echo a dos command>>LAN04.TMP
call C:\ASK.BAT 04
echo EXIT 7>LAN05.TMP
echo.>>LAN05.TMP
echo the end>>LAN05.TMP
call C:\ASK.BAT 05
echo done>C:\RESULT\DONE.TXT
)";

std::string dos_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Headless, silent, and gone when its autoexec is done.
std::string dosbox_conf(const test::ScratchDir& dir) {
  return "[sdl]\nfullscreen=false\noutput=surface\n"
         "[dosbox]\nmemsize=16\n"
         "[cpu]\ncore=normal\ncycles=fixed 5000\n"
         "[mixer]\nnosound=true\n"
         "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[speaker]\npcspeaker=false\ntandy=off\n[midi]\nmpu401=none\n"
         "[autoexec]\n"
         "mount c " + dir / "c" + "\n"
         "mount d " + dir / "d" + "\n"
         "mount r " + dir / "req" + "\n"
         "c:\ncall C:\\BOARD.BAT\nexit\n";
}

TEST(DosboxBoardTest, BoardInDosboxGetsEveryAnswer) {
  const std::string dosbox = test::host_program("dosbox");
  const std::string zip = test::host_program("zip");
  if (dosbox.empty()) GTEST_SKIP() << "DOSBox is missing (Debian's dosbox package; scripts/setup.sh installs it)";
  ASSERT_FALSE(zip.empty()) << "zip is missing: scripts/setup.sh installs it";
  test::ScratchDir dir;
  for (const char* sub : {"c", "c/BBS", "c/BBS/FILES", "c/RESULT", "d", "d/STAGE", "d/STAGE/01", "req", "state"})
    test::make_dir(dir / sub);
  test::write_file(dir / "c/BBS/FILES/README.TXT", "read me\r\n");
  test::RunOptions zipping;
  zipping.argv = {zip, "-q", "DEMO.ZIP", "README.TXT"};
  zipping.cwd = dir / "c/BBS/FILES";
  ASSERT_EQ(test::run(zipping).exit_code, 0);
  test::write_file(dir / "c/WAIT.COM", std::string(std::begin(kWaitCom), std::end(kWaitCom)));
  test::write_file(dir / "c/ASK.BAT", dos_text(kAskBat));
  test::write_file(dir / "c/BOARD.BAT", dos_text(kBoardBat));
  test::write_file(dir / "dosbox.conf", dosbox_conf(dir));
  test::write_file(dir / "state/Zymlan.Cfg", test::read_file(std::string(SOURCE_DIR) + "/demo/Zymlan.Cfg"));

  test::RunOptions service_options;
  service_options.argv = {ZYMLAN_BIN, "R:\\", "/V", "/T1"};
  service_options.env = {"DOS_DRIVE_C=" + dir / "c", "DOS_DRIVE_D=" + dir / "d", "DOS_DRIVE_R=" + dir / "req"};
  service_options.cwd = dir / "state";
  std::unique_ptr<test::Child> service = test::start_service(service_options, dir / "service.out", dir / "service.err");
  ASSERT_TRUE(service);

  test::RunOptions board;
  board.argv = {dosbox, "-conf", dir / "dosbox.conf", "-exit", "-noconsole"};
  board.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.path()};
  board.cwd = dir.path();
  {
    test::Child dosbox_run(board, dir / "dosbox.out", dir / "dosbox.err");
    // Five requests of a second or two each; the batch gives up on one
    // after a minute. DOSBox is ended by its PID if it is still there.
    std::optional<test::RunResult> ended = dosbox_run.wait(150s);
    ASSERT_TRUE(ended.has_value()) << "DOSBox did not end";
  }
  ASSERT_TRUE(test::exists(dir / "c/RESULT/DONE.TXT")) << test::read_file(dir / "dosbox.out");

  std::optional<test::RunResult> served = service->wait(20s);
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->exit_code, 7);  // the board's EXIT 7

  const std::string result = dir / "c/RESULT/";
  EXPECT_EQ(test::read_file(result + "LAN01.RSP"), "ZYMLAN: Copy successful.");
  EXPECT_TRUE(test::read_file(result + "COPY.ZIP") == test::read_file(dir / "c/BBS/FILES/DEMO.ZIP"));
  const std::string stats = test::read_file(result + "LAN02.RSP");
  EXPECT_EQ(stats.substr(0, 26), " Transfer Statistics From ") << stats;
  EXPECT_NE(stats.find("\r\n   C             1 "), std::string::npos) << stats;  // the copy, counted for C:
  const std::string listing = test::read_file(result + "LAN03.RSP");
  EXPECT_NE(listing.find("README.TXT\r\n"), std::string::npos) << listing;  // unzip, found from a board with C: mapped
  const std::string directory = test::read_file(result + "LAN04.RSP");
  EXPECT_NE(directory.find("DEMO     ZIP"), std::string::npos) << directory;
  EXPECT_EQ(test::read_file(result + "LAN05.RSP"), "ZYMLAN exit: errorlevel 7");
}

}  // namespace
