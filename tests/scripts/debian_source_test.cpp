// scripts/debian-source.sh, the cross builds' way to Debian's source of a
// library, against stand-ins for apt and dpkg on PATH: they answer as a
// mirror with some versions' sources and not others would, keep apt's source
// lists in a folder of the test's own, and log every call. The script must
// take the installed version's source where it can be fetched, the nearest
// one that can where not, and never ask for a package to be installed,
// upgraded or downgraded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::tool_result;

struct mirrored_version {
  std::string version;
  bool fetchable;  // false: listed in the index, its files missing
};

std::string read_text(const fs::path& path) {
  const testing::bytes content = testing::read_file(path);
  return std::string(content.begin(), content.end());
}

void write_text(const fs::path& path, const std::string& text) {
  testing::write_file(path, testing::bytes(text.begin(), text.end()));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The stand-ins, with the folder they answer from written in for {root}. apt-get
// unpacks a source as dpkg-source names its tree, with the version in the
// changelog's first line, and refuses every command but `source` and
// `update`; dpkg only compares versions.
constexpr char kAptGet[] = R"sh(#!/bin/sh
printf '%s\n' "apt-get $*" >> {root}/calls
command=""
target=""
while [ $# -gt 0 ]; do
  case $1 in
    -o) shift ;;
    -*) ;;
    *) if [ -z "$command" ]; then command=$1; else target=$1; fi ;;
  esac
  shift
done
case $command in
  update) exit 0 ;;
  source)
    name=${target%%=*}
    version=${target#*=}
    line=$(awk -v n="$name" -v v="$version" '$1 == n && $2 == v' {root}/mirror)
    if [ -z "$line" ]; then
      echo "E: Can not find version '$version' of package '$name'" >&2
      exit 100
    fi
    case $line in *" no")
      echo "E: Failed to fetch the files of $name $version: 404 Not Found" >&2
      exit 100 ;;
    esac
    upstream=${version#*:}
    mkdir -p "$name-${upstream%-*}/debian"
    printf '%s (%s) bookworm; urgency=medium\n' "$name" "$version" > "$name-${upstream%-*}/debian/changelog"
    exit 0 ;;
esac
echo "stand-in apt-get: refused: $command" >&2
exit 100
)sh";

constexpr char kAptCache[] = R"sh(#!/bin/sh
printf '%s\n' "apt-cache $*" >> {root}/calls
for name; do :; done
case $1 in
  showsrc)
    awk -v n="$name" '$1 == n { printf "Package: %s\nVersion: %s\n\n", $1, $2 }' {root}/mirror ;;
  show)
    source=$(awk -v p="$name" '$1 == p { print $2 }' {root}/installed)
    awk -v p="$name" -v s="$source" '$1 == s { printf "Package: %s\nVersion: %s\nSource: %s\n\n", p, $2, s }' \
      {root}/mirror ;;
esac
)sh";

// Every installed package, or the one asked for, in the format asked for.
constexpr char kDpkgQuery[] = R"sh(#!/bin/sh
printf '%s\n' "dpkg-query $*" >> {root}/calls
format=""
package=""
for a; do
  case $a in
    -W) ;;
    -f=*) format=${a#-f=} ;;
    *) package=$a ;;
  esac
done
if [ -n "$package" ] && ! awk -v p="$package" '$1 == p { found = 1 } END { exit !found }' {root}/installed; then
  echo "dpkg-query: no packages found matching $package" >&2
  exit 1
fi
awk -v p="$package" -v f="$format" '
  p == "" || $1 == p {
    out = f
    gsub(/\\t/, "\t", out); gsub(/\\n/, "\n", out)
    gsub(/\$\{(binary:)?Package\}/, $1, out)
    gsub(/\$\{source:Package\}/, $2, out)
    gsub(/\$\{(source:)?Version\}/, $3, out)
    gsub(/\$\{db:Status-Abbrev\}/, "ii ", out)
    printf "%s", out
  }' {root}/installed
)sh";

constexpr char kDpkg[] = R"sh(#!/bin/sh
printf '%s\n' "dpkg $*" >> {root}/calls
[ "$1" = --compare-versions ] && exec /usr/bin/dpkg "$@"
echo "stand-in dpkg: refused: $*" >&2
exit 2
)sh";

constexpr char kAptConfig[] = R"sh(#!/bin/sh
printf '%s\n' "apt-config $*" >> {root}/calls
[ "$1" = shell ] || exit 0
shift
while [ $# -ge 2 ]; do
  case $2 in
    Dir::Etc::sourcelist/f) echo "$1='{root}/etc/sources.list'" ;;
    Dir::Etc::sourceparts/d) echo "$1='{root}/etc/sources.list.d/'" ;;
  esac
  shift 2
done
)sh";

constexpr char kId[] = R"sh(#!/bin/sh
printf '%s\n' "id $*" >> {root}/calls
[ "$1" = -u ] && exec cat {root}/uid
exec /usr/bin/id "$@"
)sh";

// Anything else that could change the installed packages.
constexpr char kRefused[] = R"sh(#!/bin/sh
printf '%s\n' "$(basename "$0") $*" >> {root}/calls
exit 1
)sh";

constexpr char kDebianEntries[] =
    "Types: deb\n"
    "URIs: http://deb.debian.org/debian\n"
    "Suites: bookworm bookworm-updates\n"
    "Components: main\n"
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
    "\n"
    "Types: deb\n"
    "URIs: https://packages.example.com/apt\n"
    "Suites: stable\n"
    "Components: main\n";

// A machine with these packages installed ("binary source version" lines)
// and a mirror that lists these source versions.
class stand_in_machine {
 public:
  stand_in_machine(const std::string& installed, const std::vector<mirrored_version>& mirror) {
    fs::create_directories(bin());
    fs::create_directories(root() / "etc/sources.list.d");
    const std::pair<const char*, const char*> tools[] = {
        {"apt-get", kAptGet}, {"apt-cache", kAptCache}, {"dpkg-query", kDpkgQuery},
        {"dpkg", kDpkg},      {"apt-config", kAptConfig}, {"id", kId},
        {"apt", kRefused},    {"aptitude", kRefused},   {"sudo", kRefused},
        {"su", kRefused},     {"dpkg-deb", kRefused},
    };
    for (const auto& [name, text] : tools) {
      std::string script = text;
      for (std::size_t at; (at = script.find("{root}")) != std::string::npos;) {
        script.replace(at, 6, root().string());
      }
      write_text(bin() / name, script);
      fs::permissions(bin() / name, fs::perms::owner_all);
    }
    write_text(root() / "installed", installed);
    std::string listed;
    for (const mirrored_version& m : mirror) {
      listed += words_of(installed).at(1) + " " + m.version + (m.fetchable ? " yes\n" : " no\n");
    }
    write_text(root() / "mirror", listed);
    write_text(root() / "calls", "");
    set_user(0);
    write_text(root() / "etc/sources.list.d/debian.sources",
               "Types: deb deb-src\n"
               "URIs: http://deb.debian.org/debian\n"
               "Suites: bookworm\n"
               "Components: main\n");
  }

  fs::path root() const { return folder_.path(); }
  fs::path sources() const { return root() / "sources"; }
  fs::path apt_lists() const { return root() / "etc/sources.list.d"; }

  void set_user(int uid) { write_text(root() / "uid", std::to_string(uid) + "\n"); }
  void forget_calls() { write_text(root() / "calls", ""); }
  std::vector<std::string> calls() const { return lines_of(read_text(root() / "calls")); }

  tool_result run(const std::string& binary) const {
    testing::tool_run run;
    run.args = {binary, sources().string()};
    run.env = {"PATH=" + bin().string() + ":/usr/bin:/bin"};
    return testing::run_tool(TILECAST_DEBIAN_SOURCE_SCRIPT, run);
  }

  // The version whose tree the script printed, and a fault if it printed
  // something else or left anything beside the tree.
  std::string taken(const tool_result& result, const std::string& tree) const {
    const std::string out(result.out.begin(), result.out.end());
    EXPECT_EQ(out, (sources() / tree).string() + "\n");
    EXPECT_EQ(testing::folder_names(sources()), std::set<std::string>{tree});
    const std::vector<std::string> changelog = lines_of(read_text(sources() / tree / "debian/changelog"));
    if (changelog.empty()) return "";
    const std::string& first = changelog[0];
    return first.substr(first.find('(') + 1, first.find(')') - first.find('(') - 1);
  }

 private:
  fs::path bin() const { return root() / "bin"; }
  testing::temp_folder folder_;
};

// The calls that would change what is installed: apt-get for anything but
// fetching a source or apt's lists, dpkg for anything but comparing versions,
// and every call of the other package tools.
std::vector<std::string> changing_calls(const std::vector<std::string>& calls) {
  std::vector<std::string> changing;
  for (const std::string& call : calls) {
    const std::vector<std::string> words = words_of(call);
    if (words.empty()) continue;
    const std::string& tool = words[0];
    bool harmless = tool == "apt-cache" || tool == "dpkg-query" || tool == "apt-config" || tool == "id";
    if (tool == "dpkg") harmless = words.size() > 1 && words[1] == "--compare-versions";
    if (tool == "apt-get") {
      std::string command;
      for (std::size_t i = 1; i < words.size() && command.empty(); ++i) {
        if (words[i] == "-o") {
          ++i;
        } else if (words[i][0] != '-') {
          command = words[i];
        }
      }
      harmless = command == "source" || command == "update";
    }
    if (!harmless) changing.push_back(call);
  }
  return changing;
}

std::vector<std::string> source_fetches(const std::vector<std::string>& calls) {
  std::vector<std::string> fetches;
  for (const std::string& call : calls) {
    const std::vector<std::string> words = words_of(call);
    if (!words.empty() && words[0] == "apt-get" &&
        std::find(words.begin(), words.end(), "source") != words.end()) {
      fetches.push_back(words.back());
    }
  }
  return fetches;
}

using versions = std::vector<mirrored_version>;

struct mirror_case {
  const char* name;
  const char* installed;  // "binary source version"
  versions mirror;
  const char* tree;      // the tree it unpacks; null if none can be fetched
  const char* taken;     // the version in it
  const char* message;   // standard error's last line; empty: nothing at all
};

void PrintTo(const mirror_case& c, std::ostream* os) { *os << c.name; }

const mirror_case kMirrorCases[] = {
    {"exact_source_present",
     "libpng-dev libpng1.6 1.6.39-2+deb12u4\n",
     {{"1.6.39-2+deb12u4", true}, {"1.6.39-2+deb12u5", true}, {"1.6.39-2+deb12u6", true}},
     "libpng1.6-1.6.39",
     "1.6.39-2+deb12u4",
     ""},
    {"installed_source_not_listed",
     "libpng-dev libpng1.6 1.6.39-2+deb12u4\n",
     {{"1.6.39-2+deb12u5", true}, {"1.6.39-2+deb12u6", true}},
     "libpng1.6-1.6.39",
     "1.6.39-2+deb12u6",
     "libpng1.6 1.6.39-2+deb12u4 is installed, but its source cannot be fetched here; building from the "
     "source of 1.6.39-2+deb12u6, the newest version of the same upstream release (1.6.39) whose source "
     "can be fetched. The installed packages are left as they are."},
    {"newer_upstream_release_passed_over",
     "zlib1g-dev zlib 1:1.2.13.dfsg-1\n",
     {{"1:1.2.11.dfsg-2+deb11u2", true}, {"1:1.3.dfsg-3.1", true}, {"1:1.2.13.dfsg-1+deb12u1", true}},
     "zlib-1.2.13.dfsg",
     "1:1.2.13.dfsg-1+deb12u1",
     "zlib 1:1.2.13.dfsg-1 is installed, but its source cannot be fetched here; building from the source "
     "of 1:1.2.13.dfsg-1+deb12u1, the newest version of the same upstream release (1.2.13.dfsg) whose "
     "source can be fetched. The installed packages are left as they are."},
    {"listed_sources_missing_their_files",
     "libpng-dev libpng1.6 1.6.39-2+deb12u4\n",
     {{"1.6.39-2+deb12u4", false}, {"1.6.39-2+deb12u6", false}, {"1.6.39-2+deb12u5", true},
      {"1.6.43-1", false}},
     "libpng1.6-1.6.39",
     "1.6.39-2+deb12u5",
     "libpng1.6 1.6.39-2+deb12u4 is installed, but its source cannot be fetched here; building from the "
     "source of 1.6.39-2+deb12u5, the newest version of the same upstream release (1.6.39) whose source "
     "can be fetched. The installed packages are left as they are."},
    {"no_other_build_of_the_release",
     "libjpeg62-turbo-dev libjpeg-turbo 1:2.1.5-2\n",
     {{"1:2.1.2-1", true}, {"1:3.0.0-1", true}},
     "libjpeg-turbo-3.0.0",
     "1:3.0.0-1",
     "libjpeg-turbo 1:2.1.5-2 is installed, but its source cannot be fetched here; building from the "
     "source of 1:3.0.0-1, the newest version whose source can be fetched, as that of no other version "
     "of upstream release 2.1.5 can. The installed packages are left as they are."},
    {"nothing_fetchable",
     "libpng-dev libpng1.6 1.6.39-2+deb12u4\n",
     {{"1.6.39-2+deb12u6", false}, {"1.6.39-2+deb12u5", false}},
     nullptr,
     nullptr,
     "no source of libpng1.6 can be fetched here: neither that of the installed 1.6.39-2+deb12u4 nor that "
     "of any other version apt lists (1.6.39-2+deb12u6 1.6.39-2+deb12u5)"},
};

class DebianSource : public ::testing::TestWithParam<mirror_case> {};

// Run twice: the second run takes the tree the first unpacked without
// fetching it again, but tries once more every source it would rather have.
TEST_P(DebianSource, TakesTheNearestFetchableSourceAndChangesNothingInstalled) {
  const mirror_case& c = GetParam();
  stand_in_machine machine(c.installed, c.mirror);
  const std::string binary = words_of(c.installed).at(0);
  std::vector<std::string> first_fetches;
  for (const int run : {1, 2}) {
    SCOPED_TRACE("run " + std::to_string(run));
    machine.forget_calls();
    const tool_result result = machine.run(binary);
    const std::vector<std::string> calls = machine.calls();
    EXPECT_EQ(changing_calls(calls), std::vector<std::string>{}) << result.err;
    if (c.tree == nullptr) {
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(result.out.empty());
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(machine.taken(result, c.tree), c.taken);
    }
    const std::vector<std::string> err = lines_of(result.err);
    if (*c.message == '\0') {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(err.empty() ? "" : err.back(), c.message) << result.err;
    }
    const std::vector<std::string> fetches = source_fetches(calls);
    if (run == 1) {
      first_fetches = fetches;
    } else if (c.tree != nullptr) {
      ASSERT_FALSE(first_fetches.empty());
      EXPECT_EQ(fetches, std::vector<std::string>(first_fetches.begin(), first_fetches.end() - 1));
    } else {
      EXPECT_EQ(fetches, first_fetches);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mirrors, DebianSource, ::testing::ValuesIn(kMirrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a deb-src entry, root adds one mirroring the machine's Debian
// entries, and nothing else; another user is told what to run as root.
TEST(DebianSourceEntry, AddedAsRootOnlyForDebiansOwnEntries) {
  stand_in_machine machine("libpng-dev libpng1.6 1.6.39-2+deb12u4\n", {{"1.6.39-2+deb12u4", true}});
  write_text(machine.apt_lists() / "debian.sources", kDebianEntries);
  write_text(machine.root() / "etc/sources.list",
             "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
             "http://deb.debian.org/debian-security bookworm-security main\n");

  machine.set_user(1000);
  tool_result result = machine.run("libpng-dev");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("apt has no deb-src entry. As root, run: "), std::string::npos) << result.err;
  EXPECT_EQ(testing::folder_names(machine.apt_lists()), std::set<std::string>{"debian.sources"});
  EXPECT_EQ(source_fetches(machine.calls()), std::vector<std::string>{});

  machine.set_user(0);
  machine.forget_calls();
  result = machine.run("libpng-dev");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(machine.taken(result, "libpng1.6-1.6.39"), "1.6.39-2+deb12u4");
  EXPECT_EQ(read_text(machine.apt_lists() / "tilecast-deb-src.sources"),
            "Types: deb-src\n"
            "URIs: http://deb.debian.org/debian\n"
            "Suites: bookworm bookworm-updates\n"
            "Components: main\n"
            "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
            "\n"
            "Types: deb-src\n"
            "URIs: http://deb.debian.org/debian-security\n"
            "Suites: bookworm-security\n"
            "Components: main\n"
            "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
            "\n");
  const std::vector<std::string> calls = machine.calls();
  EXPECT_EQ(changing_calls(calls), std::vector<std::string>{});
  EXPECT_NE(std::find(calls.begin(), calls.end(), "apt-get -o DPkg::Lock::Timeout=600 update -q"),
            calls.end());
}

}  // namespace
}  // namespace tilecast
