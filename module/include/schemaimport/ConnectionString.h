// ODBC connection strings, read as the driver manager reads them: the one
// reader of the project. The module and the plug-ins use it on UTF-16 text;
// hosts use it on the UTF-8 (or any byte) text of a command line, to pick a
// plug-in by the string's Driver, to show the string as a form and put it
// back together, and to mask passwords in what they print.
//
// Everything here is inline and pure (no ODBC, no model, no module state), so
// that a host that loads the module with dlopen, and never links it, still
// reads connection strings by the same rules.
//
// The rules:
// - The text splits at ';' outside braced values, in the order written.
// - A segment's key is what comes before its first '=', without the blanks
//   (space, tab, CR, LF) around it; a segment with an empty key is dropped.
// - A segment without '=' is a key without a value (not assigned), which the
//   driver manager ignores.
// - A value starting (after blanks) with '{' is braced: it runs to the first
//   '}' that is not doubled ("}}" is one '}'), may hold ';', and anything
//   between the closing brace and the next ';' is dropped. Any other value
//   runs to the next ';' without the blanks around it.
#pragma once

#include <schemaimport/ScopeList.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// One segment of an ODBC connection string, in text of Char (char16_t for
// the module's UTF-16, char for UTF-8 or bytes).
template <typename Char>
struct BasicConnectionAttribute {
  std::basic_string<Char> key;      // as written, blanks around it removed; never empty
  std::basic_string<Char> value;    // braces removed and "}}" read as "}"; otherwise blanks around it removed
  bool assigned = true;             // false for a segment without '=' (a key without a value), which the driver manager ignores
  std::basic_string<Char> written;  // the value as written (braces kept, blanks around it removed); empty when not assigned
};

using ConnectionAttribute = BasicConnectionAttribute<char16_t>;
using Utf8ConnectionAttribute = BasicConnectionAttribute<char>;

namespace connection_string_detail {

template <typename Char>
constexpr bool IsBlank(Char ch) {
  return ch == Char(' ') || ch == Char('\t') || ch == Char('\r') || ch == Char('\n');
}

template <typename Char>
constexpr Char LowerAscii(Char ch) {
  return ch >= Char('A') && ch <= Char('Z') ? static_cast<Char>(ch + 32) : ch;
}

template <typename Char>
std::basic_string_view<Char> Trim(std::basic_string_view<Char> text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

template <typename Char>
bool EqualsIgnoringCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The braced value starting at text[pos] == '{': returns the position after
// its closing brace (the end of the text when it is missing) and, when value
// is given, appends the value with "}}" read as "}".
template <typename Char>
std::size_t BracedEnd(std::basic_string_view<Char> text, std::size_t pos, std::basic_string<Char>* value) {
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == Char('}')) {
      if (pos + 1 < text.size() && text[pos + 1] == Char('}')) {
        if (value != nullptr) *value += Char('}');
        ++pos;
        continue;
      }
      return pos + 1;
    }
    if (value != nullptr) *value += text[pos];
  }
  return pos;
}

template <typename Char>
std::vector<BasicConnectionAttribute<Char>> Parse(std::basic_string_view<Char> text) {
  constexpr Char kSeparators[] = {Char(';'), Char('='), Char(0)};
  std::vector<BasicConnectionAttribute<Char>> attributes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A count past the end of a view means "to the end".
    const std::size_t end = text.find_first_of(kSeparators, pos);
    BasicConnectionAttribute<Char> attribute;
    attribute.key = std::basic_string<Char>(Trim(text.substr(pos, end - pos)));
    if (end == std::basic_string_view<Char>::npos || text[end] == Char(';')) {
      attribute.assigned = false;
      pos = end == std::basic_string_view<Char>::npos ? text.size() : end + 1;
    } else {
      pos = end + 1;
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      const std::size_t start = pos;
      const bool braced = pos < text.size() && text[pos] == Char('{');
      if (braced) {
        pos = BracedEnd(text, pos, &attribute.value);
        attribute.written = std::basic_string<Char>(text.substr(start, pos - start));
      }
      const std::size_t next = text.find(Char(';'), pos);
      if (!braced) {
        attribute.value = std::basic_string<Char>(Trim(text.substr(pos, next - pos)));
        attribute.written = attribute.value;
      }
      pos = next == std::basic_string_view<Char>::npos ? text.size() : next + 1;
    }
    if (!attribute.key.empty()) attributes.push_back(std::move(attribute));
  }
  return attributes;
}

// The value a written form stands for: braces removed and "}}" read as "}",
// or the text itself.
template <typename Char>
std::basic_string<Char> Decoded(std::basic_string_view<Char> written) {
  if (written.empty() || written.front() != Char('{')) return std::basic_string<Char>(written);
  std::basic_string<Char> value;
  BracedEnd(written, 0, &value);
  return value;
}

template <typename Char>
std::basic_string<Char> Format(const std::vector<BasicConnectionAttribute<Char>>& attributes) {
  std::basic_string<Char> text;
  for (const BasicConnectionAttribute<Char>& attribute : attributes) {
    if (!text.empty()) text += Char(';');
    text += attribute.key;
    if (!attribute.assigned) continue;
    text += Char('=');
    const std::basic_string<Char>& value = attribute.value;
    if (!attribute.written.empty() && Decoded<Char>(attribute.written) == value) {
      text += attribute.written;
      continue;
    }
    const bool braces = value.find(Char(';')) != std::basic_string<Char>::npos ||
                        (!value.empty() && (value.front() == Char('{') || IsBlank(value.front()) || IsBlank(value.back())));
    if (!braces) {
      text += value;
      continue;
    }
    text += Char('{');
    for (const Char ch : value) {
      text += ch;
      if (ch == Char('}')) text += Char('}');
    }
    text += Char('}');
  }
  return text;
}

template <typename Char>
bool IsPasswordKey(std::basic_string_view<Char> key) {
  constexpr Char kPwd[] = {Char('p'), Char('w'), Char('d'), Char(0)};
  constexpr Char kPassword[] = {Char('p'), Char('a'), Char('s'), Char('s'), Char('w'),
                                Char('o'), Char('r'), Char('d'), Char(0)};
  key = Trim(key);
  return EqualsIgnoringCase(key, std::basic_string_view<Char>(kPwd)) ||
         EqualsIgnoringCase(key, std::basic_string_view<Char>(kPassword));
}

template <typename Char>
constexpr bool IsWordCharacter(Char ch) {
  return (ch >= Char('a') && ch <= Char('z')) || (ch >= Char('A') && ch <= Char('Z')) ||
         (ch >= Char('0') && ch <= Char('9')) || ch == Char('_');
}

// The text with the password of every URL's user information in it
// ("scheme://user:password@host") replaced by "****". In free text the
// authority also ends at a blank or a quote.
template <typename Char>
std::basic_string<Char> MaskUrlPasswords(std::basic_string_view<Char> text) {
  constexpr Char kMask[] = {Char('*'), Char('*'), Char('*'), Char('*'), Char(0)};
  constexpr Char kAuthorityEnds[] = {Char('/'), Char('?'), Char('#'), Char(' '), Char('\t'), Char('\r'), Char('\n'),
                                     Char('"'), Char('\''), Char(0)};
  constexpr Char kSlashes[] = {Char(':'), Char('/'), Char('/'), Char(0)};
  std::basic_string<Char> out;
  std::size_t copied = 0;
  for (std::size_t marker = text.find(kSlashes); marker != std::basic_string_view<Char>::npos;
       marker = text.find(kSlashes, marker + 3)) {
    const std::size_t start = marker + 3;
    if (start < copied) continue;  // inside a part already masked
    std::size_t end = text.find_first_of(kAuthorityEnds, start);
    if (end == std::basic_string_view<Char>::npos) end = text.size();
    std::size_t at = text.substr(start, end - start).rfind(Char('@'));
    if (at == std::basic_string_view<Char>::npos) {
      // A '/' typed into a password ends the authority early: the user
      // information then runs to the last '@' of the URL's text.
      constexpr Char kUrlEnds[] = {Char('?'), Char(' '), Char('\t'), Char('\r'), Char('\n'), Char('"'), Char('\''), Char(0)};
      std::size_t urlEnd = text.find_first_of(kUrlEnds, start);
      if (urlEnd == std::basic_string_view<Char>::npos) urlEnd = text.size();
      at = text.substr(start, urlEnd - start).rfind(Char('@'));
      if (at == std::basic_string_view<Char>::npos) continue;
    }
    const std::size_t colon = text.substr(start, at).find(Char(':'));
    if (colon == std::basic_string_view<Char>::npos) continue;
    out.append(text.substr(copied, start + colon + 1 - copied));
    out += kMask;
    copied = start + at;
  }
  out.append(text.substr(copied));
  return out;
}

template <typename Char>
std::basic_string<Char> MaskPasswords(std::basic_string_view<Char> original) {
  constexpr Char kMask[] = {Char('*'), Char('*'), Char('*'), Char('*'), Char(0)};
  const std::basic_string<Char> unmasked = MaskUrlPasswords(original);
  const std::basic_string_view<Char> text(unmasked);
  std::basic_string<Char> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A key is a whole word: the previous and the next character cannot
    // belong to it.
    std::size_t keyEnd = pos;
    if (pos == 0 || !IsWordCharacter(text[pos - 1])) {
      while (keyEnd < text.size() && IsWordCharacter(text[keyEnd])) ++keyEnd;
    }
    std::size_t equals = keyEnd;
    while (equals < text.size() && (text[equals] == Char(' ') || text[equals] == Char('\t'))) ++equals;
    if (keyEnd == pos || equals >= text.size() || text[equals] != Char('=') ||
        !IsPasswordKey(text.substr(pos, keyEnd - pos))) {
      // Not a password key: the word (or character) goes out as it is.
      const std::size_t next = keyEnd == pos ? pos + 1 : keyEnd;
      out.append(text.substr(pos, next - pos));
      pos = next;
      continue;
    }
    // Key and '=' stay; the value, as the reader above reads it, becomes
    // "****". In free text (a message) a line break also ends a value
    // that is not braced.
    out.append(text.substr(pos, equals + 1 - pos));
    std::size_t value = equals + 1;
    while (value < text.size() && (text[value] == Char(' ') || text[value] == Char('\t'))) ++value;
    std::size_t end;
    if (value < text.size() && text[value] == Char('{')) {
      end = BracedEnd<Char>(text, value, nullptr);
    } else if (pos > 0 && (text[pos - 1] == Char('?') || text[pos - 1] == Char('&'))) {
      // A URL's query parameter: its value ends at the next parameter.
      constexpr Char kValueEnds[] = {Char('&'), Char('#'), Char(';'), Char(' '), Char('\t'), Char('\r'),
                                     Char('\n'), Char('"'), Char('\''), Char(0)};
      end = text.find_first_of(kValueEnds, value);
      if (end == std::basic_string_view<Char>::npos) end = text.size();
    } else {
      constexpr Char kValueEnds[] = {Char(';'), Char('\r'), Char('\n'), Char(0)};
      end = text.find_first_of(kValueEnds, value);
      if (end == std::basic_string_view<Char>::npos) end = text.size();
    }
    out.append(text.substr(equals + 1, value - equals - 1));
    out += kMask;
    pos = end;
  }
  return out;
}

}  // namespace connection_string_detail

// Splits a connection string into its segments, in the order written (see
// the rules above).
inline std::vector<ConnectionAttribute> ParseConnectionString(std::u16string_view text) {
  return connection_string_detail::Parse(text);
}
inline std::vector<Utf8ConnectionAttribute> ParseConnectionString(std::string_view text) {
  return connection_string_detail::Parse(text);
}

// Joins attributes with ';' into a string that parses back into them. A
// segment without '=' is written as its key. A value whose written form
// still stands for it is written as it was, since drivers differ in what
// they accept (the SQLite driver takes no braces at all); any other value
// is written in braces, with '}' doubled, only when it must be: when it
// holds a ';', starts with '{' or has blanks at either end.
inline std::u16string FormatConnectionString(const std::vector<ConnectionAttribute>& attributes) {
  return connection_string_detail::Format(attributes);
}
inline std::string FormatConnectionString(const std::vector<Utf8ConnectionAttribute>& attributes) {
  return connection_string_detail::Format(attributes);
}

// The text without the blanks (space, tab, CR, LF) around it.
inline std::u16string TrimBlanks(std::u16string_view text) {
  return std::u16string(connection_string_detail::Trim(text));
}
inline std::string TrimBlanks(std::string_view text) { return std::string(connection_string_detail::Trim(text)); }

// ASCII letters folded to lower case; everything else unchanged.
inline std::u16string FoldAscii(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& ch : folded) ch = connection_string_detail::LowerAscii(ch);
  return folded;
}
// Equal once ASCII letters are folded, as ODBC compares keys.
inline bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return connection_string_detail::EqualsIgnoringCase(a, b);
}
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return connection_string_detail::EqualsIgnoringCase(a, b);
}

// The value of the first assigned attribute whose key is one of the names
// (ASCII letter case ignored), or nothing.
template <typename Char>
std::optional<std::basic_string<Char>> FindAttribute(
    const std::vector<BasicConnectionAttribute<Char>>& attributes,
    std::initializer_list<std::type_identity_t<std::basic_string_view<Char>>> names) {
  for (const BasicConnectionAttribute<Char>& attribute : attributes)
    for (std::basic_string_view<Char> name : names)
      if (attribute.assigned && connection_string_detail::EqualsIgnoringCase<Char>(attribute.key, name))
        return attribute.value;
  return std::nullopt;
}
// True when FindAttribute finds one.
template <typename Char>
bool HasAttribute(const std::vector<BasicConnectionAttribute<Char>>& attributes,
                  std::initializer_list<std::type_identity_t<std::basic_string_view<Char>>> names) {
  return FindAttribute(attributes, names).has_value();
}

// A key that holds a password: PWD or Password, ASCII letter case ignored.
inline bool IsPasswordKey(std::u16string_view key) { return connection_string_detail::IsPasswordKey(key); }
inline bool IsPasswordKey(std::string_view key) { return connection_string_detail::IsPasswordKey(key); }

// The text with the value of every PWD=... or Password=... in it replaced by
// "****", whatever surrounds it: a connection string, or a message that
// quotes one; and the password of every URL in it (scheme://user:****@host,
// and a query's password=**** up to the next '&'). A key counts as a whole word (not "MyPwd"); its value is read
// as the rules above read it (a braced value to its closing brace, any
// other to the next ';'), except that in free text a line break also ends
// a value that is not braced.
inline std::u16string MaskPasswords(std::u16string_view text) { return connection_string_detail::MaskPasswords(text); }
inline std::string MaskPasswords(std::string_view text) { return connection_string_detail::MaskPasswords(text); }
