#pragma once
// The development server's first line on standard output, which tells whoever started it
// (the suite runner, a script) where it listens: "tolvex-devserver: listening on IP:PORT".
inline constexpr const char* kServerListeningPrefix = "tolvex-devserver: listening on ";
// The only address the server listens on: loopback.
inline constexpr const char* kServerLoopback = "127.0.0.1";
