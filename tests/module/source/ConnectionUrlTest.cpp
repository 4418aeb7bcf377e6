// The one URL reader: each part decoded, faults located, passwords masked.
#include <schemaimport/ConnectionString.h>
#include <schemaimport/ConnectionUrl.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A parsed URL as one line, every part named, for comparing at a glance.
std::string Shown(const ConnectionUrl& url) {
  std::string text = "scheme=" + url.scheme;
  if (url.user) text += " user=" + *url.user;
  if (url.password) text += " password=" + *url.password;
  if (!url.host.empty()) text += std::string(url.hostIsIpv6 ? " host6=" : " host=") + url.host;
  if (url.port != 0) text += " port=" + std::to_string(url.port);
  if (!url.path.empty()) text += " path=" + url.path;
  if (!url.Database().empty()) text += " db=" + url.Database();
  for (const ConnectionUrlParameter& parameter : url.parameters) text += " ?" + parameter.key + "=" + parameter.value;
  return text;
}

struct ValidCase {
  const char* url;
  const char* parsed;
};

// (What the PostgreSQL plug-in makes of the plain, empty, socket and
// empty-password forms, part by part: PgUrlTest.)
TEST(ConnectionUrlTest, ValidUrlsGiveTheirPartsDecoded) {
  const ValidCase cases[] = {
      {"postgres://db/shop", "scheme=postgres host=db path=/shop db=shop"},
      {"PostgreSQL://DB/Shop", "scheme=postgresql host=DB path=/Shop db=Shop"},
      {"postgresql:///shop", "scheme=postgresql path=/shop db=shop"},
      {"postgresql://db:/shop", "scheme=postgresql host=db path=/shop db=shop"},
      // IPv6 in brackets, with and without a port.
      {"postgresql://[::1]:5433/shop", "scheme=postgresql host6=::1 port=5433 path=/shop db=shop"},
      {"postgresql://me@[2001:db8::1]/shop", "scheme=postgresql user=me host6=2001:db8::1 path=/shop db=shop"},
      {"postgresql://[::ffff:127.0.0.1]", "scheme=postgresql host6=::ffff:127.0.0.1"},
      // Passwords: '@' and ':' may be typed, '/' ';' '}' '#' '%' encoded or not
      // as the rules say.
      {"postgresql://me:p@ss@db/shop", "scheme=postgresql user=me password=p@ss host=db path=/shop db=shop"},
      {"postgresql://me:a:b:c@db", "scheme=postgresql user=me password=a:b:c host=db"},
      {"postgresql://me:p%40s%3As%2Fw%3Bo%7Dr%23d%25@db",
       "scheme=postgresql user=me password=p@s:s/w;o}r#d% host=db"},
      {"postgresql://me:x;y}z{@db", "scheme=postgresql user=me password=x;y}z{ host=db"},
      {"postgresql://:secret@db", "scheme=postgresql user= password=secret host=db"},
      {"postgresql://J%C3%BCrgen@db/caf%C3%A9", "scheme=postgresql user=J\xC3\xBCrgen host=db path=/caf\xC3\xA9 db=caf\xC3\xA9"},
      // Parameters: in order, decoded, '+' kept, empty pairs skipped.
      {"postgresql://db/shop?sslmode=require&connect_timeout=10",
       "scheme=postgresql host=db path=/shop db=shop ?sslmode=require ?connect_timeout=10"},
      {"postgresql://db?application_name=a+b&&x=", "scheme=postgresql host=db ?application_name=a+b ?x="},
      // SQLite files: absolute with an empty host, relative without "//".
      {"sqlite:///srv/shop.db", "scheme=sqlite path=/srv/shop.db db=srv/shop.db"},
      {"sqlite:shop.db", "scheme=sqlite path=shop.db db=shop.db"},
      {"sqlite:data/my%20shop.db", "scheme=sqlite path=data/my shop.db db=data/my shop.db"},
      {"sqlite://localhost/srv/a;b.db", "scheme=sqlite host=localhost path=/srv/a;b.db db=srv/a;b.db"},
      // A data source.
      {"odbc://me:pw@shop?Timeout=5", "scheme=odbc user=me password=pw host=shop ?Timeout=5"},
      {"mariadb://root@localhost:3306/shop", "scheme=mariadb user=root host=localhost port=3306 path=/shop db=shop"},
  };
  for (const ValidCase& c : cases) {
    const ConnectionUrlResult result = ParseConnectionUrl(c.url);
    ASSERT_TRUE(result.url.has_value()) << c.url << ": " << result.error << " at " << result.errorAt;
    EXPECT_EQ(Shown(*result.url), c.parsed) << c.url;
  }
}

struct InvalidCase {
  const char* url;
  const char* error;   // a part of the message
  std::size_t where;   // the byte the caret points at
};

TEST(ConnectionUrlTest, InvalidUrlsSayWhatAndWhere) {
  const InvalidCase cases[] = {
      {"", "starts with its scheme", 0},
      {"//db/shop", "starts with its scheme", 0},
      {"postgresql//db", "followed by ':'", 10},
      {"postgresql://db:54x2/shop", "port is not a number", 18},
      {"postgresql://db:0/shop", "port is not a number", 16},
      {"postgresql://db:65536/shop", "port is not a number", 16},
      {"postgresql://db:99999999999999999999/shop", "port is not a number", 16},
      {"postgresql://[::1/shop", "no closing ']'", 13},
      {"postgresql://[]/shop", "no IPv6 address", 13},
      {"postgresql://[::1]x/shop", "only ':' and a port", 18},
      {"postgresql://[db.example]/shop", "hexadecimal digits", 18},
      {"postgresql://::1/shop", "must be written in brackets", 13},
      {"postgresql://a,b/shop", "only one host", 14},
      {"postgresql://db/sh%zzop", "two hexadecimal digits", 18},
      {"postgresql://db/shop%2", "two hexadecimal digits", 20},
      {"postgresql://me:pa%0@db", "two hexadecimal digits", 18},
      {"postgresql://db/shop%00", "NUL", 20},
      {"postgresql://db/shop?sslmode", "needs '=' and a value", 21},
      {"postgresql://db/shop?=x", "needs a name", 21},
      {"postgresql://me:se#cret@db", "'#' must be percent-encoded", 18},
      {"postgresql://db/my shop", "blanks and control characters", 18},
      {"postgresql://db/shop\n", "blanks and control characters", 20},
      // A '/' in a password ends the authority: the message says to encode it.
      {"postgresql://me:pa/ss@db/shop", "%2F", 16},
  };
  for (const InvalidCase& c : cases) {
    const ConnectionUrlResult result = ParseConnectionUrl(c.url);
    EXPECT_FALSE(result.url.has_value()) << c.url;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.url << ": " << result.error;
    EXPECT_EQ(result.errorAt, c.where) << c.url << ": " << result.error;
  }
}

TEST(ConnectionUrlTest, TheFaultIsShownUnderTheUrlWithThePasswordMasked) {
  // Before the password, inside it, and after it: the caret stays under
  // the fault as the masked URL shows it.
  EXPECT_EQ(ShowUrlFault("postgresql://db:54x2/shop", 18), "  postgresql://db:54x2/shop\n                    ^");
  EXPECT_EQ(ShowUrlFault("postgresql://me:longsecret@db:5x/shop", 31),
            "  postgresql://me:****@db:5x/shop\n                           ^");
  EXPECT_EQ(ShowUrlFault("postgresql://me:bad%zzsecret@db", 19),
            "  postgresql://me:****@db\n                  ^");
  EXPECT_EQ(ShowUrlFault("postgresql://me:pa/ss@db/shop", 16),
            "  postgresql://me:****@db/shop\n                  ^");
  // Characters, not bytes, before the caret; control characters shown as '?'.
  EXPECT_EQ(ShowUrlFault("sqlite:caf\xC3\xA9\x1b.db", 12), "  sqlite:caf\xC3\xA9?.db\n             ^");
}

TEST(ConnectionUrlTest, PasswordsInUrlsAreMaskedInAnyText) {
  const ValidCase cases[] = {
      {"postgresql://me:secret@db/shop", "postgresql://me:****@db/shop"},
      {"postgresql://me:p@ss@db/shop", "postgresql://me:****@db/shop"},
      {"postgresql://me@db/shop", "postgresql://me@db/shop"},
      {"error: \"postgresql://me:s3cr3t@db\" was not expected", "error: \"postgresql://me:****@db\" was not expected"},
      {"postgresql://me:pa/ss@db/shop", "postgresql://me:****@db/shop"},
      {"postgresql://db/shop?password=s3cr3t&sslmode=require", "postgresql://db/shop?password=****&sslmode=require"},
      {"a postgresql://u:one@h and odbc://v:two@dsn", "a postgresql://u:****@h and odbc://v:****@dsn"},
      {"Driver={X};PWD=secret;Server=db", "Driver={X};PWD=****;Server=db"},
  };
  for (const ValidCase& c : cases) EXPECT_EQ(MaskPasswords(std::string_view(c.url)), c.parsed) << c.url;
  EXPECT_EQ(MaskUrlPassword("postgresql://me:secret@db"), "postgresql://me:****@db");
}

TEST(ConnectionUrlTest, SchemeIsReadOnlyWhenTheTextStartsWithOne) {
  EXPECT_EQ(UrlScheme("SQLite:shop.db").value_or("-"), "sqlite");
  EXPECT_EQ(UrlScheme("postgres+x.y-z://db").value_or("-"), "postgres+x.y-z");
  EXPECT_FALSE(UrlScheme("shop.db").has_value());
  EXPECT_FALSE(UrlScheme("/srv/shop.db").has_value());
  EXPECT_FALSE(UrlScheme("1x:y").has_value());
}

}  // namespace
