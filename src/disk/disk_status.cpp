/*
 * Keeps the fixed name and the user's explanation of each status in one constant table, indexed by
 * the status's numeric value. A compile-time check ties the table's order to the enumeration, and
 * both public functions read through the same bounded lookup. The pointers they return are to
 * string literals, valid for the whole run and not to be freed.
 */
#include "disk/disk_status.h"

#include <array>

namespace tilecast {
namespace {

struct status_words {
  disk_status status;
  const char* name;
  const char* text;
};

// A new status needs its row at the matching position and the array's size raised by one.
constexpr std::array<status_words, 12> kStatusWords = {{
    {disk_status::ok, "ok", ""},
    {disk_status::empty_name, "empty_name", "The name is empty: LOAD needs at least one character."},
    {disk_status::name_too_long, "name_too_long",
     "The name is longer than 16 characters, the most a directory entry holds."},
    {disk_status::name_character, "name_character",
     "The name may hold only the letters a-z, digits, spaces and ! % ' ( ) + - . / ; < > [ ]."},
    {disk_status::duplicate_name, "duplicate_name", "A program of this name is on the disk already."},
    {disk_status::empty_program, "empty_program", "The program is empty."},
    {disk_status::too_many_programs, "too_many_programs", "The disk holds seven pictures; it has them all."},
    {disk_status::disk_full, "disk_full", "The disk has too few blocks free for the program."},
    {disk_status::disk_name_too_long, "disk_name_too_long", "The disk's name is longer than 16 characters."},
    {disk_status::disk_name_character, "disk_name_character",
     "The disk's name may hold only the letters a-z, digits, spaces and ! % ' ( ) + - . / ; < > [ ]."},
    {disk_status::id_length, "id_length", "The disk's ID is two characters."},
    {disk_status::id_character, "id_character",
     "The disk's ID may hold only the letters a-z, digits, spaces and ! % ' ( ) + - . / ; < > [ ]."},
}};

// Row i must hold the status of value i. A row left out at the end is caught too: it would be
// zero-initialised, so its status would be ok, which matches only index 0.
constexpr bool in_order() {
  for (std::size_t i = 0; i < kStatusWords.size(); ++i) {
    if (static_cast<std::size_t>(kStatusWords[i].status) != i) return false;
  }
  return true;
}
static_assert(in_order(), "one line per status, in the enumeration's order");

const status_words& words(disk_status status) {
  const auto i = static_cast<std::size_t>(status);
  // A value outside the table, such as one cast from an integer, falls back to row 0 and so reads
  // as "ok" with an empty text.
  return kStatusWords[i < kStatusWords.size() ? i : 0];
}

}  // namespace

const char* disk_status_name(disk_status status) { return words(status).name; }

const char* disk_status_text(disk_status status) { return words(status).text; }

}  // namespace tilecast
