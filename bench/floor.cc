// SPDX-License-Identifier: Apache-2.0
// The read/write floor: reads a file and writes as many bytes as a run of
// the formatter writes, with the same system calls (reads and writes of
// 64 KiB, the writes spread over the reads in the same proportion), and
// does no work on the bytes. A formatter's time over this program's is
// its cost above the kernel's.
//
//   floor INPUT OUTPUT BYTES    writes BYTES bytes to OUTPUT, a new file
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor INPUT OUTPUT BYTES\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0) {
    std::perror("floor");
    return 1;
  }
  const off_t in_size = lseek(in, 0, SEEK_END);
  lseek(in, 0, SEEK_SET);
  const unsigned long long total = std::strtoull(argv[3], nullptr, 10);
  constexpr size_t piece = 65536;
  std::vector<char> buf(piece);
  unsigned long long read_so_far = 0, written = 0;
  for (;;) {
    const ssize_t n = read(in, buf.data(), piece);
    if (n < 0) return 1;
    read_so_far += static_cast<unsigned long long>(n);
    // Output due by now, in whole pieces until the input's end.
    unsigned long long due =
        in_size > 0 ? total * read_so_far / static_cast<unsigned long long>(in_size) : total;
    if (n == 0 || due > total) due = total;
    while (written + piece <= due || (n == 0 && written < total)) {
      const size_t w = total - written < piece ? static_cast<size_t>(total - written) : piece;
      if (write(out, buf.data(), w) != static_cast<ssize_t>(w)) return 1;
      written += w;
    }
    if (n == 0) break;
  }
  return close(out) == 0 ? 0 : 1;
}
