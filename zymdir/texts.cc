#include "zymdir/texts.h"

#include "zymdir/arguments.h"

namespace zymdir {

void print_usage(Printer& out) {
  out.print("\nThis ZYM support utility creates subdirectories for ZYM download\n");
  out.print("staging areas.\n\n");
  out.print("The program requires exactly 2 arguments as in...\n\n");
  out.print("       zymdir  c:\\zym 16\n");
  out.print("  or   zymdir  f:\\dl\\ 64\n");
  out.print("  or   zymdir  r:      5\n\n");
  out.print("The first argument is the base directory for ZYM download staging and\n");
  out.print("the second is the number of the highest VESK line number you expect to\n");
  out.print("use with ZYM.\n\n");
  out.print("The first argument is what you need in your VIZ file opt data field or\n");
  out.print("ZYM environment variable as in < &ZYM d:\\path >.\n");
}

void print_length_limit(Printer& out) {
  out.print("\nThe base directory is too long: with a backslash and the highest line number\n");
  out.print("it must fit in %zu characters.\n", kDosPathLimit);
}

void print_option_text(Printer& out, const char* base) {
  out.print("\nYour VIZ menu opt data or ZYM environment variable for ZYM must include:\n\n");
  out.print("   &ZYM %s\n\n", base);
  out.print("The opt data fields might then look like:\n\n");
  out.print("   C:\\Rom1\\Zym /Q && &ZYM %s\n", base);
  out.print("   C:\\Rom2\\Zym /Q && &ZYM %s\n", base);
}

}  // namespace zymdir
