// Placeholder until the first real source of this library lands.
namespace zym_launcher_placeholder { int unused = 0; }
