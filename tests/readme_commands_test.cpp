// The commands of the README and of the pages in docs/, as written: each is
// either run here, in a checkout of its own, or named with the test that
// runs it, and a command in neither list fails the first test, so that no
// command reaches a user untried.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "disk/photo_name.h"
#include "support/cc1541.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/readme_commands.h"
#include "support/run_tool.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::tool_result;

// Reads the shell commands out of the pages and holds them against two tables, one of commands run
// below and one of commands run by other tests. The tests that run commands pick them from the
// page text through page_commands, not from the tables, so an edited page is tried as edited. Each
// works in a readme_checkout of its own and compares the files left there with what the tools give
// when called directly. The network test puts a small HTTP server on a thread in the machine's
// place, which has to be finished before its request is read.
constexpr const char* kPages[] = {"README.md",       "docs/details.md", "docs/install.md", "docs/machines.md",
                                  "docs/page.md",    "docs/recipes.md", "docs/windows.md"};

// The commands that other tests, or CI's other targets, run as written.
const std::map<std::string, std::string>& run_elsewhere() {
  // The keys must match the page to the character, with the backslash and line break of a
  // continued command. The values are only printed when a command is no longer on any page.
  static const std::map<std::string, std::string> commands = {
      {"apt-get update && apt-get install -y git make", "make fresh-test, on a fresh Debian"},
      {"git clone <repository URL> tilecast && cd tilecast", "make fresh-test (the committed state, cloned)"},
      {"make demo", "make fresh-test"},
      {"make test", "make fresh-test"},
      {"make deb", "make fresh-test, which then installs the package and uses it"},
      {"apt-get install ./build/deb/tilecast_1.0.0-1_amd64.deb", "make fresh-test, on a root without the build"},
      {"make install", "Install.* here (the same cmake --install) and make fresh-test's package"},
      {"make install PREFIX=/usr DESTDIR=/tmp/pkg", "the package build (dh_auto_install stages the tree so)"},
      // The synopses of Usage, which the run tests hold switch by switch.
      {"tilecast [-v|-q] < photo.jpg > photo.prg", "CommandLineRun.*, ConverterRun.*"},
      {"tilecast-view [--frame mix|a|b] [--scale N] [--screen square|pal|ntsc] < photo.prg > photo.png", "ViewerRun.*"},
      {"tilecast-disk DISK.d64 PROGRAM.prg...", "DiskTool.*"},
      {"tilecast-disk --list DISK.d64", "DiskTool.*"},
      {"make web", "make web-test"},
      {"make web-serve", "make web-test (the same server, web/serve.mjs)"},
      {"make web-zip", "make web-test, which checks the zip"},
      {"python3 -m http.server --bind 127.0.0.1 -d tilecast-site-1.0.0 8000",
       "make web-test (Site.*: the site served by python3 -m http.server, from a folder above it)"},
      {"make windows-zip", "make windows-test, which checks the zip"},
      {"convert examples/grace_hopper.jpg -auto-orient +repage -crop 512x341+0+86 +repage \\\n"
       "  -filter Lanczos -resize '320x200!' -brightness-contrast 0x0 -modulate 100,100 -gamma 1 \\\n"
       "  -strip -sampling-factor 1x1 -quality 95 jpg:-",
       "Prepare.RunsTheCommandTheReadmeShows"},
  };
  return commands;
}

// The commands the tests below run.
const std::set<std::string>& run_here() {
  // Being listed here does not run a command: an entry has to go with a test below that picks the
  // line from its page.
  static const std::set<std::string> commands = {
      "examples/prepare.sh examples/grace_hopper.jpg > grace_hopper-prepared.jpg",
      "build/tilecast < grace_hopper-prepared.jpg > grace_hopper.prg",
      "build/tilecast-view --screen pal < grace_hopper.prg > grace_hopper.png",
      "examples/convert-folder.sh --prepare ~/photos ~/c64",
      "build/tilecast-disk ~/c64/pictures.d64 ~/c64/*.prg",
      "curl -X POST -H 'Content-Type: application/octet-stream' --data-binary @grace_hopper.prg "
      "http://ultimate64/v1/runners:run_prg",
      "examples/prepare.sh photo.jpg > photo-prepared.jpg && tilecast < photo-prepared.jpg > photo.prg",
      "examples/prepare.sh --crop 1200x801+400+0 --brightness 10 --saturation=120 photo.jpg > photo-prepared.jpg",
      "examples/convert-folder.sh ~/photos ~/c64",
      "tilecast < photo.jpg > .photo.prg.tmp && mv .photo.prg.tmp photo.prg || rm -f .photo.prg.tmp",
  };
  return commands;
}

// A command without the comment after it.
std::string without_comment(const std::string& command) {
  // Two spaces before the # are required, so a # inside a word or after one space stays. In "make
  // demo   # try it" the match is at 10, which leaves "make demo " and one space for the loop to
  // drop. Without a match find gives npos and substr keeps the whole command.
  const std::size_t hash = command.find("  #");
  std::string bare = command.substr(0, hash);
  while (!bare.empty() && bare.back() == ' ') bare.pop_back();
  return bare;
}

// An empty section takes the whole page. A section heading that no longer matches gives an empty
// list rather than an error, so callers assert on what they got before they use it.
std::vector<std::string> page_commands(const std::string& page, const std::string& section = "") {
  std::vector<std::string> commands;
  for (const testing::command_block& block : testing::command_blocks(fs::path(TILECAST_SOURCE_DIR) / page, page)) {
    if (!section.empty() && block.section != section) continue;
    for (const std::string& command : testing::commands_of(block.commands)) commands.push_back(without_comment(command));
  }
  return commands;
}

TEST(ReadmeCommands, EveryCommandIsRunByATest) {
  // A set, since several pages may show the same command. The checks run both ways: a page's
  // command must be in a table, and a table's entry must still be on a page, so stale entries fail
  // too.
  std::set<std::string> shown;
  for (const char* page : kPages) {
    for (const std::string& command : page_commands(page)) {
      shown.insert(command);
      EXPECT_TRUE(run_here().count(command) + run_elsewhere().count(command) > 0)
          << page << " shows a command that no test runs:\n" << command;
    }
  }
  for (const std::string& command : run_here()) EXPECT_TRUE(shown.count(command)) << "no page shows " << command;
  for (const auto& [command, where] : run_elsewhere()) {
    EXPECT_TRUE(shown.count(command)) << "no page shows " << command << " (" << where << ")";
  }
}

tool_result converted(const bytes& jpeg) { return testing::run_tool(TILECAST_EXECUTABLE, jpeg); }

// The "--" is the usual end of options, so that a photo whose path begins with a dash is taken as
// a file.
tool_result prepared(const fs::path& photo) {
  return testing::run_tool(TILECAST_PREPARE_SCRIPT, {}, {"--", photo.string()});
}

const std::string kBuildDir = fs::path(TILECAST_EXECUTABLE).parent_path().string();

TEST(ReadmeCommands, OnePhotoPreparedConvertedAndLookedAt) {
  const testing::readme_checkout checkout(TILECAST_SOURCE_DIR, kBuildDir);
  const std::vector<std::string> commands = page_commands("README.md", "A good picture, step by step");
  // The lines are taken by position, and each reads the file that the one before it wrote. A
  // command put ahead of them in this section changes what is run here.
  ASSERT_GE(commands.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const tool_result result = checkout.run(commands[i]);
    EXPECT_EQ(result.status, 0) << commands[i] << "\n" << result.err;
  }
  const tool_result expected_jpeg = prepared(TILECAST_EXAMPLE_PHOTO);
  ASSERT_EQ(expected_jpeg.status, 0);
  // The next step is compared with what the converter makes of this very file, and the picture
  // with what the viewer makes of that program, so a difference is reported at the step that
  // caused it.
  const bytes jpeg = testing::read_file(checkout.path() / "grace_hopper-prepared.jpg");
  EXPECT_TRUE(jpeg == expected_jpeg.out);
  const bytes program = converted(jpeg).out;
  EXPECT_TRUE(testing::read_file(checkout.path() / "grace_hopper.prg") == program);
  EXPECT_TRUE(testing::read_file(checkout.path() / "grace_hopper.png") ==
              testing::run_tool(TILECAST_VIEW_EXECUTABLE, program, {"--screen", "pal"}).out);
}

// A folder as a camera and a user leave it: capital and long endings, a name
// that begins with a dash, two photos that would make one program, two whose
// names on the disk would be one, and a file that is no photo. The README's
// two lines, then the renaming it asks for and its second line again.
TEST(ReadmeCommands, AFolderOfPhotosOntoADisk) {
  const testing::readme_checkout checkout(TILECAST_SOURCE_DIR, kBuildDir);
  const fs::path photos = checkout.home() / "photos";
  const fs::path programs = checkout.home() / "c64";
  fs::create_directories(photos);  // the programs' folder the script makes
  // The two WA names agree in their first 16 characters, "IMG-20231224-WA0", just as the two Rome
  // names do in "holiday-in-rome-". Only the Rome pair is renamed below before the disk must
  // succeed, so the WA pair has to get two different names on the disk.
  const std::map<std::string, bytes> files = {
      {"IMG_0001.JPG", testing::make_jpeg(testing::sized_recipe(640, 480))},
      {"trip.JPG", testing::make_jpeg(testing::sized_recipe(300, 200))},
      {"trip.jpeg", testing::make_jpeg(testing::sized_recipe(200, 300))},
      {"-dash.jpg", testing::make_jpeg(testing::sized_recipe(120, 90))},
      {"holiday-in-rome-beach.jpg", testing::make_jpeg(testing::sized_recipe(400, 250))},
      {"holiday-in-rome-forum.jpg", testing::make_jpeg(testing::sized_recipe(250, 400))},
      {"IMG-20231224-WA0001.jpg", testing::make_jpeg(testing::sized_recipe(200, 150))},
      {"IMG-20231224-WA0002.jpg", testing::make_jpeg(testing::sized_recipe(150, 200))},
      {"broken.jpg", testing::text_bytes("this is no JPEG\n")},
  };
  for (const auto& [name, content] : files) testing::write_file(photos / name, content);
  const std::vector<std::string> env = {"LC_ALL=C"};  // the order in which *.prg comes

  const std::vector<std::string> commands = page_commands("README.md", "A good picture, step by step");
  // The first command that contains the needle, or an empty string, which the assertions below
  // turn into a failure before anything is run.
  const auto line_with = [&](const std::string& needle) {
    const auto at = std::find_if(commands.begin(), commands.end(),
                                 [&](const std::string& c) { return c.find(needle) != std::string::npos; });
    return at == commands.end() ? std::string() : *at;
  };
  const std::string convert_line = line_with("convert-folder.sh");
  const std::string disk_line = line_with("tilecast-disk");
  ASSERT_NE(convert_line, "");
  ASSERT_NE(disk_line, "");

  // One failed photo makes the status 1 but must not stop the rest: of nine files two fail, and
  // seven programs are expected.
  const tool_result conversion = checkout.run(convert_line, env);
  EXPECT_EQ(conversion.status, 1);
  EXPECT_NE(conversion.err.find("convert-folder.sh: 2 of 9 photos failed:\n"), std::string::npos) << conversion.err;
  // The line breaks at both ends make the match a whole line of the report, wherever in it the
  // line stands.
  EXPECT_NE(conversion.err.find("\nbroken.jpg: prepare.sh exit status 1\n"), std::string::npos) << conversion.err;
  EXPECT_NE(conversion.err.find("\ntrip.jpeg: would overwrite trip.prg, the program of trip.JPG\n"),
            std::string::npos)
      << conversion.err;
  // The exact set, so that a program missing or a file too many in the folder fails.
  EXPECT_EQ(testing::folder_names(programs),
            (std::set<std::string>{"-dash.prg", "IMG-20231224-WA0001.prg", "IMG-20231224-WA0002.prg", "IMG_0001.prg",
                                   "holiday-in-rome-beach.prg", "holiday-in-rome-forum.prg", "trip.prg"}));
  // The expected program goes through prepare.sh first, which shows that the folder script
  // prepared the photo and did not just convert it.
  EXPECT_TRUE(testing::read_file(programs / "IMG_0001.prg") == converted(prepared(photos / "IMG_0001.JPG").out).out);

  const std::string rome_1 = (programs / "holiday-in-rome-beach.prg").string();
  const std::string rome_2 = (programs / "holiday-in-rome-forum.prg").string();
  const tool_result clash = checkout.run(disk_line, env);
  EXPECT_EQ(clash.status, 1);
  EXPECT_EQ(clash.err, "tilecast-disk: " + rome_1 + " and " + rome_2 +
                           " both get the name HOLIDAY-IN-ROME- on the disk, which holds one program of a name: "
                           "rename one of them\n");
  // A refused disk leaves no file behind. It also means that the image read further down can only
  // come from the second run.
  EXPECT_FALSE(fs::exists(programs / "pictures.d64"));

  fs::rename(rome_2, programs / "rome-forum.prg");
  const tool_result disk = checkout.run(disk_line, env);
  ASSERT_EQ(disk.status, 0) << disk.err;
  EXPECT_EQ(disk.err, "");
  // The order must be the one *.prg expands to under LC_ALL=C, by byte value: '-' before 'I',
  // "IMG-" before "IMG_", capitals before small letters. The images are compared byte for byte, so
  // the same programs in another order would not do.
  std::vector<testing::named_program> on_disk;
  for (const char* name : {"-dash.prg", "IMG-20231224-WA0001.prg", "IMG-20231224-WA0002.prg", "IMG_0001.prg",
                           "holiday-in-rome-beach.prg", "rome-forum.prg", "trip.prg"}) {
    on_disk.push_back({name_from_photo(name), testing::read_file(programs / name)});
  }
  std::string fault;
  EXPECT_TRUE(testing::read_file(programs / "pictures.d64") == testing::cc1541_disk(on_disk, "pictures", "00", fault))
      << fault;
}

// The network line, against a stand-in for the machine's REST API reached as
// an HTTP proxy, so that the command runs as written, host name and all.
class stand_in_machine {
 public:
  // Port 0, from the zeroed address, lets the system choose a free port, and getsockname then
  // tells which. The socket listens before the thread starts, so a client that connects ahead of
  // accept waits in the queue instead of being refused.
  stand_in_machine() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no socket to listen on";
    }
    port_ = ntohs(address.sin_port);
    server_ = std::thread([this] { serve_one(); });
  }
  // The thread is joined before the descriptor is closed, so that accept never works on a closed
  // or reused number. A second finish() after the test's own finds nothing to join.
  ~stand_in_machine() {
    finish();
    close(listener_);
  }
  int port() const { return port_; }
  // Stops listening and waits for the request being served, if one is.
  void finish() {
    // Wakes a thread still blocked in accept, which then returns an error and ends serve_one;
    // otherwise the join would wait forever when no client came. A connection already accepted is
    // another socket and is served to its end.
    shutdown(listener_, SHUT_RDWR);
    if (server_.joinable()) server_.join();
  }
  // The request as it came: its head and its body, once finished.
  std::string head;
  std::string body;

 private:
  void serve_one() {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::string received;
    char buffer[65536];
    std::size_t length = 0;
    bool continued = false;
    for (;;) {
      // The head is looked for again after each read, since a request may arrive in pieces of any
      // size.
      const std::size_t end = received.find("\r\n\r\n");
      if (end != std::string::npos) {
        // Keeps the line break of the last header, so that a search for a whole header line
        // between two breaks finds the last one too.
        head = received.substr(0, end + 2);
        const std::size_t at = head.find("Content-Length: ");
        // 16 is the length of "Content-Length: ", and stoul stops at the line break after the
        // digits. Without the header the length is 0 and the request ends with its head.
        length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
        // curl may hold a larger body back until it is told to go on. The flag keeps the answer to
        // one, as this point is passed again on later reads.
        if (!continued && head.find("Expect: 100-continue") != std::string::npos) {
          const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
          if (write(connection, go_on.data(), go_on.size()) < 0) break;
          continued = true;
        }
        // The 4 is the blank line's "\r\n\r\n": with the head's end at 200 and a length of 10 the
        // request is complete at 214 bytes.
        if (received.size() >= end + 4 + length) {
          body = received.substr(end + 4, length);
          break;
        }
      }
      // 0 means that the client closed, less than 0 an error; either way the body stays empty and
      // the test's comparison fails.
      const ssize_t n = read(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    // The length of 17 counts the JSON text with its line break and must change with it, or the
    // client would wait for more or cut it short.
    const std::string answer =
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: 17\r\n\r\n"
        "{ \"errors\": [] }\n";
    if (write(connection, answer.data(), answer.size()) < 0) ADD_FAILURE() << "no answer sent";
    close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread server_;
};

TEST(ReadmeCommands, AProgramSentToTheMachineOverTheNetwork) {
  const testing::readme_checkout checkout(TILECAST_SOURCE_DIR, kBuildDir);
  const bytes program = converted(testing::read_file(TILECAST_EXAMPLE_PHOTO)).out;
  testing::write_file(checkout.path() / "grace_hopper.prg", program);
  std::string line;
  for (const std::string& command : page_commands("README.md")) {
    // rfind from position 0 matches only at the start of the command. If the README shows several
    // curl lines, the last one is run.
    if (command.rfind("curl ", 0) == 0) line = command;
  }
  ASSERT_NE(line, "");
  stand_in_machine machine;
  const tool_result result = checkout.run(
      line, {"http_proxy=http://127.0.0.1:" + std::to_string(machine.port()), "no_proxy=", "NO_PROXY="});
  // Must come before head and body are read, as it waits for the server thread.
  machine.finish();
  EXPECT_EQ(result.status, 0) << result.err;
  // A client gives a proxy the full URL in the request line, where a server asked directly would
  // see only the path.
  EXPECT_EQ(machine.head.substr(0, machine.head.find("\r\n")),
            "POST http://ultimate64/v1/runners:run_prg HTTP/1.1");
  EXPECT_NE(machine.head.find("\r\nContent-Type: application/octet-stream\r\n"), std::string::npos)
      << machine.head;
  // Byte for byte, because curl's plain --data would drop line breaks from the file, where
  // --data-binary keeps them.
  EXPECT_TRUE(machine.body == std::string(program.begin(), program.end())) << "the program did not go as it is";
}

// The recipes' page, after Install: tilecast on the PATH.
TEST(ReadmeCommands, TheRecipesPage) {
  const testing::readme_checkout checkout(TILECAST_SOURCE_DIR, kBuildDir);
  // The build's folder comes first, so that a tilecast already installed is not the one tried; the
  // rest of the PATH stays for the shell's other tools.
  const std::vector<std::string> env = {"PATH=" + kBuildDir + ":" + std::getenv("PATH")};
  // Large enough for the page's crop 1200x801+400+0, which reaches to column 1600 and row 801.
  const bytes photo = testing::make_jpeg(testing::sized_recipe(1800, 1100));
  testing::write_file(checkout.path() / "photo.jpg", photo);
  fs::create_directories(checkout.home() / "photos");
  fs::create_directories(checkout.home() / "c64");
  testing::write_file(checkout.home() / "photos" / "one.jpg", photo);
  testing::write_file(checkout.home() / "photos" / "two.JPEG", testing::make_jpeg(testing::sized_recipe(90, 60)));
  const std::vector<std::string> commands = page_commands("docs/recipes.md");
  ASSERT_GE(commands.size(), 5u);
  for (const std::string& command : commands) {
    if (command.rfind("convert ", 0) == 0) continue;  // Prepare.RunsTheCommandTheReadmeShows
    const tool_result result = checkout.run(command, env);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.err;
    // The status alone does not show a failure in the line that ends in "|| rm -f", since rm -f
    // succeeds after a failed conversion. The empty error output and the comparison of photo.prg
    // below do.
    EXPECT_EQ(result.err, "") << command;
  }
  const bytes direct = converted(photo).out;
  // Two commands write photo.prg, one from the prepared photo and one from the photo as it is. The
  // direct program is expected, so the latter must have run last and worked.
  EXPECT_TRUE(testing::read_file(checkout.path() / "photo.prg") == direct) << "the last line's program";
  EXPECT_EQ(testing::read_file(checkout.path() / "photo-prepared.jpg").size() > 0, true);
  EXPECT_EQ(testing::folder_names(checkout.home() / "c64"), (std::set<std::string>{"one.prg", "two.prg"}));
  // one.jpg is the same photo as photo.jpg, but its program is expected to come from the prepared
  // picture, unlike the direct one above.
  EXPECT_TRUE(testing::read_file(checkout.home() / "c64" / "one.prg") ==
              converted(prepared(checkout.home() / "photos" / "one.jpg").out).out);
}

}  // namespace
}  // namespace tilecast
