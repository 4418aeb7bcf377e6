// Database URLs, the way users write them for their other tools:
//
//   postgresql://me:secret@db.example.com:5432/shop?sslmode=require
//   postgresql:///shop?host=/run/postgresql        (a Unix-socket folder)
//   postgresql://me@[2001:db8::1]/shop             (an IPv6 address)
//   sqlite:///srv/shop.db    sqlite:shop.db       (a file: absolute, relative)
//   odbc://NAME                                   (a data source of odbc.ini)
//
// The one URL reader of the project: the host reads a URL once, here, and
// hands the parts to the plug-in that declares the URL's scheme, which
// turns them into its driver's connection string (PluginApi.h). Like
// ConnectionString.h everything is inline and pure, so a host that loads the
// module with dlopen reads URLs by the same rules.
//
// The rules (close to libpq's and RFC 3986's):
// - scheme ':' ['//' authority] path ['?' query]. The scheme is letters,
//   digits, '+', '-' and '.', starting with a letter; its case is ignored.
// - authority = [user [':' password] '@'] host [':' port]. The user
//   information ends at the authority's LAST '@', so an '@' typed into a
//   password needs no encoding; a '/', '?' or '#' in it does (%2F, %3F,
//   %23), since they end the authority. The password is what follows the
//   first ':' of the user information, further ':' included.
// - host: a name, an IPv4 address, an IPv6 address in brackets, or a
//   percent-encoded folder (%2Frun%2Fpostgresql: a Unix-socket folder).
//   Empty: none given. One host only.
// - port: decimal, 1 to 65535; empty: none given.
// - path: after the authority it starts with '/' (the database is the rest);
//   without an authority it is the text after the scheme (sqlite:shop.db).
// - query: key=value pairs separated by '&', in the order written; a pair
//   without '=' is an error (libpq's rule), empty pairs are skipped; '+' is
//   a plus, not a blank.
// - Percent-encoding (%XX) is decoded in every part but the scheme; a '%'
//   not followed by two hexadecimal digits is an error, and so is %00 (no
//   connection string can carry it). Decoded text is bytes (UTF-8 as typed).
// - Blanks and control characters must be percent-encoded; a '#' must be
//   too (%23): a database URL has no fragment, and a '#' is most often part
//   of a password.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One query parameter, decoded.
struct ConnectionUrlParameter {
  std::string key;    // as written (decoded); never empty
  std::string value;  // decoded; may be empty
};

// A parsed URL; every text is decoded (bytes, UTF-8 as typed).
struct ConnectionUrl {
  std::string scheme;                   // lower case, e.g. "postgresql"
  bool hasAuthority = false;            // "//" followed the scheme
  std::optional<std::string> user;      // absent: no user information
  std::optional<std::string> password;  // absent: no ':' in the user information
  std::string host;                     // without brackets; empty: none given
  bool hostIsIpv6 = false;              // host was written in brackets
  int port = 0;                         // 0: none given
  std::string path;                     // "/shop" after an authority, "shop.db" without one
  std::vector<ConnectionUrlParameter> parameters;  // in the order written

  // The database named by the path: after an authority the path without
  // its leading '/', otherwise the path itself. Empty: none named.
  std::string Database() const {
    if (hasAuthority && !path.empty() && path.front() == '/') return path.substr(1);
    return path;
  }
  // The value of the last parameter with this key (exact), or null.
  const std::string* Parameter(std::string_view key) const {
    const std::string* found = nullptr;
    for (const ConnectionUrlParameter& parameter : parameters)
      if (parameter.key == key) found = &parameter.value;
    return found;
  }
};

// What ParseConnectionUrl found: the URL, or why it does not parse and where.
struct ConnectionUrlResult {
  std::optional<ConnectionUrl> url;  // set when the text parses
  std::string error;                 // one phrase, e.g. "the port is not a number from 1 to 65535"
  std::size_t errorAt = 0;           // byte offset in the text where the fault is
};

namespace connection_url_detail {

constexpr bool IsAlpha(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
constexpr bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
constexpr bool IsHex(char ch) { return IsDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }
constexpr int HexValue(char ch) {
  return IsDigit(ch) ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : ch - 'A' + 10;
}
constexpr bool IsSchemeCharacter(char ch) { return IsAlpha(ch) || IsDigit(ch) || ch == '+' || ch == '-' || ch == '.'; }

// The length of the scheme at the start of text ("postgresql" of
// "postgresql://..."), or 0 when text does not start with "scheme:".
inline std::size_t SchemeLength(std::string_view text) {
  if (text.empty() || !IsAlpha(text.front())) return 0;
  std::size_t i = 1;
  while (i < text.size() && IsSchemeCharacter(text[i])) ++i;
  return i < text.size() && text[i] == ':' ? i : 0;
}

// Decodes text[begin, end) into out; false with the fault's offset.
inline bool Decode(std::string_view text, std::size_t begin, std::size_t end, std::string& out, std::string& error,
                   std::size_t& errorAt) {
  out.clear();
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= end || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) {
      error = "a '%' must be followed by two hexadecimal digits (a '%' itself is written %25)";
      errorAt = i;
      return false;
    }
    const char decoded = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    if (decoded == '\0') {
      error = "%00 (a NUL character) cannot be passed on to a driver";
      errorAt = i;
      return false;
    }
    out += decoded;
    i += 2;
  }
  return true;
}

// Where the password of a URL's user information is in text: [begin, end),
// both 0 when there is none. The authority runs from "//" after the scheme
// to the first '/', '?' or '#'; the user information to its last '@' (or,
// in a URL that does not parse, to the last '@' before the query).
inline void PasswordSpan(std::string_view text, std::size_t& begin, std::size_t& end) {
  begin = end = 0;
  const std::size_t scheme = SchemeLength(text);
  if (scheme == 0 || text.substr(scheme + 1, 2) != "//") return;
  const std::size_t start = scheme + 3;
  std::size_t authorityEnd = text.find_first_of("/?#", start);
  if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
  std::size_t at = text.substr(start, authorityEnd - start).rfind('@');
  if (at == std::string_view::npos) {
    // A '/' typed into a password ends the authority early: the user
    // information then runs to the last '@' before the query, and is
    // masked all the same.
    at = text.substr(start, text.find('?', start) - start).rfind('@');
    if (at == std::string_view::npos) return;
  }
  const std::size_t colon = text.substr(start, at).find(':');
  if (colon == std::string_view::npos) return;
  begin = start + colon + 1;
  end = start + at;
}

}  // namespace connection_url_detail

// Whether text starts with "scheme:" (letters, digits, '+', '-', '.',
// starting with a letter), and the scheme in lower case.
inline std::optional<std::string> UrlScheme(std::string_view text) {
  const std::size_t length = connection_url_detail::SchemeLength(text);
  if (length == 0) return std::nullopt;
  std::string scheme(text.substr(0, length));
  for (char& ch : scheme)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return scheme;
}

// Parses a URL by the rules above.
inline ConnectionUrlResult ParseConnectionUrl(std::string_view text) {
  using namespace connection_url_detail;
  ConnectionUrlResult result;
  auto fail = [&](std::string error, std::size_t at) {
    result.error = std::move(error);
    result.errorAt = at;
    return result;
  };
  const std::size_t schemeLength = SchemeLength(text);
  if (schemeLength == 0) {
    if (text.empty() || !IsAlpha(text.front())) return fail("a URL starts with its scheme, e.g. postgresql://", 0);
    std::size_t i = 0;
    while (i < text.size() && IsSchemeCharacter(text[i])) ++i;
    return fail("the scheme must be followed by ':'", i);
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch <= 0x20 || ch == 0x7f) return fail("blanks and control characters must be percent-encoded (a blank is %20)", i);
    if (ch == '#') return fail("a '#' must be percent-encoded (%23); a database URL has no fragment", i);
  }
  ConnectionUrl url;
  url.scheme = *UrlScheme(text);
  std::size_t pos = schemeLength + 1;
  std::string error;
  std::size_t errorAt = 0;

  const std::size_t pathEnd = text.find('?', pos) == std::string_view::npos ? text.size() : text.find('?', pos);
  if (text.substr(pos, 2) == "//") {
    url.hasAuthority = true;
    pos += 2;
    std::size_t authorityEnd = text.find_first_of("/?", pos);
    if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
    std::size_t hostStart = pos;
    const std::size_t at = text.substr(pos, authorityEnd - pos).rfind('@');
    if (at != std::string_view::npos) {
      const std::size_t userEnd = pos + at;
      const std::size_t colon = text.substr(pos, at).find(':');
      const std::size_t nameEnd = colon == std::string_view::npos ? userEnd : pos + colon;
      std::string user;
      if (!Decode(text, pos, nameEnd, user, error, errorAt)) return fail(error, errorAt);
      url.user = user;
      if (colon != std::string_view::npos) {
        std::string password;
        if (!Decode(text, nameEnd + 1, userEnd, password, error, errorAt)) return fail(error, errorAt);
        url.password = password;
      }
      hostStart = userEnd + 1;
    }
    // What follows a broken authority: a '/' typed into a password ends
    // the authority early, and the rest reads as host and port.
    const bool slashInPassword =
        at == std::string_view::npos && text.find('@', authorityEnd) != std::string_view::npos;
    const std::string hint =
        slashInPassword ? " (a '/' or '?' in a user name or password must be percent-encoded: %2F, %3F)" : "";
    std::size_t portStart = std::string_view::npos;
    if (hostStart < authorityEnd && text[hostStart] == '[') {
      const std::size_t close = text.substr(hostStart, authorityEnd - hostStart).find(']');
      if (close == std::string_view::npos) return fail("the IPv6 address has no closing ']'" + hint, hostStart);
      const std::size_t closeAt = hostStart + close;
      for (std::size_t i = hostStart + 1; i < closeAt; ++i) {
        const char ch = text[i];
        if (!IsHex(ch) && ch != ':' && ch != '.' && ch != '%')
          return fail("an IPv6 address holds only hexadecimal digits, ':' and '.'", i);
      }
      if (closeAt == hostStart + 1) return fail("the brackets hold no IPv6 address", hostStart);
      if (!Decode(text, hostStart + 1, closeAt, url.host, error, errorAt)) return fail(error, errorAt);
      url.hostIsIpv6 = true;
      if (closeAt + 1 < authorityEnd) {
        if (text[closeAt + 1] != ':') return fail("after the IPv6 address only ':' and a port may follow" + hint, closeAt + 1);
        portStart = closeAt + 2;
      }
    } else {
      const std::size_t colon = text.substr(hostStart, authorityEnd - hostStart).find(':');
      const std::size_t hostEnd = colon == std::string_view::npos ? authorityEnd : hostStart + colon;
      if (colon != std::string_view::npos && text.substr(hostEnd + 1, authorityEnd - hostEnd - 1).find(':') !=
                                                 std::string_view::npos)
        return fail("an IPv6 address must be written in brackets, e.g. [::1]" + hint, hostStart);
      const std::size_t comma = text.substr(hostStart, authorityEnd - hostStart).find(',');
      if (comma != std::string_view::npos) return fail("only one host may be named" + hint, hostStart + comma);
      if (!Decode(text, hostStart, hostEnd, url.host, error, errorAt)) return fail(error, errorAt);
      if (colon != std::string_view::npos) portStart = hostEnd + 1;
    }
    if (portStart != std::string_view::npos && portStart < authorityEnd) {
      long port = 0;
      for (std::size_t i = portStart; i < authorityEnd; ++i) {
        if (!IsDigit(text[i]) || port > 65535)
          return fail("the port is not a number from 1 to 65535" + hint, IsDigit(text[i]) ? portStart : i);
        port = port * 10 + (text[i] - '0');
      }
      if (port < 1 || port > 65535) return fail("the port is not a number from 1 to 65535" + hint, portStart);
      url.port = static_cast<int>(port);
    }
    pos = authorityEnd;
  }
  if (!Decode(text, pos, pathEnd, url.path, error, errorAt)) return fail(error, errorAt);

  pos = pathEnd;
  while (pos < text.size()) {
    ++pos;  // '?' or '&'
    std::size_t end = text.find('&', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) {
      const std::size_t equals = text.substr(pos, end - pos).find('=');
      if (equals == std::string_view::npos)
        return fail("a query parameter needs '=' and a value (key=value)", pos);
      if (equals == 0) return fail("a query parameter needs a name before '='", pos);
      ConnectionUrlParameter parameter;
      if (!Decode(text, pos, pos + equals, parameter.key, error, errorAt)) return fail(error, errorAt);
      if (!Decode(text, pos + equals + 1, end, parameter.value, error, errorAt)) return fail(error, errorAt);
      url.parameters.push_back(std::move(parameter));
    }
    pos = end;
  }
  result.url = std::move(url);
  return result;
}

// The text with the password of a URL's user information replaced by
// "****" (postgresql://me:****@db/shop); other text unchanged.
inline std::string MaskUrlPassword(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  connection_url_detail::PasswordSpan(text, begin, end);
  if (begin == end) return std::string(text);
  return std::string(text.substr(0, begin)) + "****" + std::string(text.substr(end));
}

// Two lines that show where a URL does not parse: the URL (password
// masked, control characters as '?') and a caret under the fault, each
// line starting with indent.
inline std::string ShowUrlFault(std::string_view text, std::size_t errorAt, std::string_view indent = "  ") {
  std::size_t begin = 0;
  std::size_t end = 0;
  connection_url_detail::PasswordSpan(text, begin, end);
  auto characters = [](std::string_view part) {
    std::size_t count = 0;
    for (const char ch : part)
      if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
    return count;
  };
  errorAt = errorAt > text.size() ? text.size() : errorAt;
  std::size_t caret = characters(text.substr(0, errorAt));
  if (begin != end && errorAt >= begin)
    caret = characters(text.substr(0, begin)) + (errorAt < end ? 0 : 4 + characters(text.substr(end, errorAt - end)));
  std::string shown = MaskUrlPassword(text);
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
  return std::string(indent) + shown + "\n" + std::string(indent) + std::string(caret, ' ') + "^";
}
