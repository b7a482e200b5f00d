// A stand-in for libFuzzer's main, for builds without clang: replays every seed file, then a fixed
// number of mutations of them drawn from a fixed seed, so a ctest is the same run every time.
//
//   fuzz_<target> [--mutations N] [--seed S] <file or folder>...
//
// The mutations aim at what breaks readers of outside files: flipped and high bytes, numbers past
// every range, deep nesting, cut and doubled pieces, two inputs spliced. A crash leaves the input
// that caused it in fuzz-crash-<pid>.bin in the working folder, so it can be replayed by hand.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxSeedBytes = 1 << 20;
constexpr size_t kMaxInputBytes = 4 << 20;

// The input being run, for the fatal-signal handler; written before each call.
const Bytes* gCurrent = nullptr;

void WriteCurrentAndDie(int sig) {
  if (gCurrent) {
    char name[64];
    std::snprintf(name, sizeof name, "fuzz-crash-%d.bin", static_cast<int>(::getpid()));
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      (void)!::write(fd, gCurrent->data(), gCurrent->size());
      ::close(fd);
    }
    static const char msg[] = "fuzz: crashing input written to fuzz-crash-<pid>.bin\n";
    (void)!::write(2, msg, sizeof msg - 1);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void AddSeed(const std::filesystem::path& file, std::vector<Bytes>& seeds) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > kMaxSeedBytes) return;
  std::ifstream in(file, std::ios::binary);
  seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Bytes> ReadSeeds(const std::vector<std::string>& paths) {
  std::vector<Bytes> seeds;
  for (const auto& p : paths) {
    if (std::filesystem::is_directory(p)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::recursive_directory_iterator(p)) files.push_back(e.path());
      std::sort(files.begin(), files.end());  // directory order differs between file systems
      for (const auto& f : files) AddSeed(f, seeds);
    } else {
      AddSeed(p, seeds);
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  return seeds;
}

const std::vector<std::string>& Tokens() {
  static const std::vector<std::string> tokens = {
      "1e400",
      "-1e400",
      "1e39",
      "-1e39",
      "9223372036854775807",
      "9223372036854775808",
      "2147483647",
      "-2147483649",
      "NaN",
      "-0",
      "null",
      "true",
      "[]",
      "{}",
      "\"\"",
      "\"\\u0000\"",
      "\"\\ud800\"",
      "\xff\xfe",
      "\xc3\x28",
      "\x80",
      "\n",
      ",",
      ":",
      "\"frame\":",
      "\"type\":",
      "\"children\":",
  };
  return tokens;
}

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  Bytes Mutate(const std::vector<Bytes>& seeds) {
    Bytes b = seeds[Below(seeds.size())];
    // Mostly one change, so a well-formed input stays well formed and reaches the reader.
    const size_t steps = Below(2) ? 1 : 2 + Below(3);
    for (size_t i = 0; i < steps && b.size() < kMaxInputBytes; ++i) Step(b, seeds);
    return b;
  }

 private:
  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  void Insert(Bytes& b, const std::string& s) {
    const size_t at = Below(b.size() + 1);
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), s.begin(), s.end());
  }

  // The span of a scalar value after a random ':' (a number, a word or a string), or an empty span.
  std::pair<size_t, size_t> AValue(const Bytes& b) {
    std::vector<size_t> colons;
    for (size_t i = 0; i < b.size(); ++i)
      if (b[i] == ':') colons.push_back(i + 1);
    if (colons.empty()) return {0, 0};
    size_t from = colons[Below(colons.size())];
    while (from < b.size() && (b[from] == ' ' || b[from] == '\t')) ++from;
    size_t to = from;
    if (to < b.size() && b[to] == '"') {
      for (++to; to < b.size() && b[to] != '"'; ++to)
        if (b[to] == '\\') ++to;
      to = std::min(to + 1, b.size());
    } else {
      while (to < b.size() && (std::isalnum(b[to]) || b[to] == '-' || b[to] == '.' || b[to] == '+')) ++to;
    }
    return {from, to};
  }

  // Keeps the document well formed, so the depth reaches the reader and not just the parser:
  // a value wrapped in arrays, or a chain of children pushed into an object's children.
  void Nest(Bytes& b) {
    const size_t depth = Below(2) ? 1 + Below(64) : 20000 + Below(80000);
    if (Below(2)) {
      auto [from, to] = AValue(b);
      if (from >= to) return;
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), depth, ']');
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(from), depth, '[');
      return;
    }
    static const std::string key = "\"children\"";
    const std::string text(b.begin(), b.end());
    const size_t k = text.find(key, Below(text.size() + 1));
    const size_t at = k == std::string::npos ? std::string::npos : text.find('[', k);
    if (at == std::string::npos) return;
    std::string chain;
    chain.reserve(depth * 30);
    for (size_t i = 0; i < depth; ++i) chain += "{\"name\":\"n\",\"children\":[";
    for (size_t i = 0; i < depth; ++i) chain += "]}";
    const size_t next = text.find_first_not_of(" \t\r\n", at + 1);
    if (next != std::string::npos && text[next] != ']') chain += ',';
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at + 1), chain.begin(), chain.end());
  }

  void Step(Bytes& b, const std::vector<Bytes>& seeds) {
    switch (Below(8)) {
      case 0:  // flip a bit
        if (!b.empty()) b[Below(b.size())] ^= static_cast<uint8_t>(1u << Below(8));
        break;
      case 1:  // a high byte, a control byte or a quote
        if (!b.empty()) b[Below(b.size())] = std::array<uint8_t, 6>{0xff, 0x80, 0x00, '"', '\\', '}'}[Below(6)];
        break;
      case 2:
        Insert(b, Tokens()[Below(Tokens().size())]);
        break;
      case 3:  // a value wrapped in arrays or children, shallow or past any sane depth
        Nest(b);
        break;
      case 4:  // cut a piece
        if (!b.empty()) {
          const size_t at = Below(b.size());
          const size_t len = 1 + Below(std::min<size_t>(b.size() - at, 64));
          b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + len));
        }
        break;
      case 5:  // double a piece
        if (!b.empty()) {
          const size_t at = Below(b.size());
          const size_t len = 1 + Below(std::min<size_t>(b.size() - at, 256));
          Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + len));
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
        }
        break;
      case 6:  // a value replaced by a number past its range, a wrong type or a stray byte
        if (auto [from, to] = AValue(b); from < to) {
          const std::string& t = Tokens()[Below(Tokens().size())];
          b.erase(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(from), t.begin(), t.end());
        }
        break;
      default: {  // splice: this input's head with another's tail
        const Bytes& other = seeds[Below(seeds.size())];
        b.resize(Below(b.size() + 1));
        b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(Below(other.size() + 1)), other.end());
        break;
      }
    }
  }

  std::mt19937_64 rng_;
};

// On its own stack, so a stack overflow still leaves its input behind.
void InstallCrashHandler() {
  static std::vector<char> stack(1 << 16);
  stack_t ss{};
  ss.ss_sp = stack.data();
  ss.ss_size = stack.size();
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = WriteCurrentAndDie;
  sa.sa_flags = SA_ONSTACK;
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) ::sigaction(sig, &sa, nullptr);
}

int Usage() {
  std::fprintf(stderr, "usage: fuzz_<target> [--mutations N] [--seed S] <file or folder>...\n");
  return 2;
}

void Run(const Bytes& input) {
  gCurrent = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  gCurrent = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  long mutations = 2000;
  uint64_t seed = 1;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--mutations" || a == "--seed") && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long long v = std::strtoull(argv[++i], &end, 10);
      if (*end != '\0') return Usage();
      if (a == "--mutations")
        mutations = static_cast<long>(v);
      else
        seed = v;
    } else if (a.starts_with("--")) {
      return Usage();
    } else {
      paths.push_back(a);
    }
  }
  InstallCrashHandler();

  const std::vector<Bytes> seeds = ReadSeeds(paths);
  for (const auto& s : seeds) Run(s);
  Mutator mutator(seed);
  for (long i = 0; i < mutations; ++i) Run(mutator.Mutate(seeds));
  std::printf("fuzz: %zu seeds and %ld mutations (seed %llu) ran clean\n", seeds.size(), mutations,
              static_cast<unsigned long long>(seed));
  return 0;
}
