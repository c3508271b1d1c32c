// rfbare: the least an API-mode client can do for rfquery --api's nine reads, as the floor the
// benchmark holds rfquery against: one thread, a frame written, its answer read in whole
// chunks until the response with its frame id has come, and the next; no transcript.
// Usage: rfbare PORT (the line at 115200 bit/s, AP=1)

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr unsigned char start_byte = 0x7E;
constexpr unsigned char at_command_queued = 0x09;
constexpr unsigned char at_response = 0x88;

std::string frame(unsigned char id, const char* letters) {
  const std::string data{static_cast<char>(at_command_queued), static_cast<char>(id), letters[0],
                         letters[1]};
  unsigned sum = 0;
  for (const char byte : data)
    sum += static_cast<unsigned char>(byte);
  return std::string{static_cast<char>(start_byte), 0, static_cast<char>(data.size())} + data +
         static_cast<char>(0xFF - (sum & 0xFF));
}

// Whether `input` holds a whole AT response with frame id `id`; drops what comes before it.
bool answered(std::string& input, unsigned char id) {
  for (;;) {
    const std::size_t start = input.find(static_cast<char>(start_byte));
    if (start == std::string::npos || input.size() < start + 3) return false;
    const std::size_t length = static_cast<unsigned char>(input[start + 1]) * 256U +
                               static_cast<unsigned char>(input[start + 2]);
    if (input.size() < start + 3 + length + 1) return false;
    const bool ours = length >= 2 && static_cast<unsigned char>(input[start + 3]) == at_response &&
                      static_cast<unsigned char>(input[start + 4]) == id;
    input.erase(0, start + 3 + length + 1);
    if (ours) return true;
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s PORT\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDWR | O_NOCTTY);
  termios line{};
  if (fd < 0 || tcgetattr(fd, &line) != 0) return 1;
  cfmakeraw(&line);
  cfsetispeed(&line, B115200);
  cfsetospeed(&line, B115200);
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &line) != 0) return 1;
  const char* reads[] = {"ID", "MY", "BD", "SL", "SH", "CH", "NI", "EE", "PL"};
  std::string input;
  unsigned char id = 0;
  for (const char* letters : reads) {
    const std::string out = frame(++id, letters);
    if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 1;
    while (!answered(input, id)) {
      pollfd readable{fd, POLLIN, 0};
      if (poll(&readable, 1, 2000) != 1) return 1;
      char chunk[256];
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got <= 0) return 1;
      input.append(chunk, static_cast<std::size_t>(got));
    }
  }
  return 0;
}
