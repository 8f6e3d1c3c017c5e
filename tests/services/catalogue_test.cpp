/*
 * Feeds catalogue texts to ParseCatalogue and checks the outcome, either a usable model or an
 * error with a telling message. The parser finds this game's entry by its bundle, takes the flags
 * from it, and resolves the names it advertises against the other entries. The remaining tests
 * build addresses from such data: the store page of a game, and the icon address, which is refused
 * if any part could lead outside the icons folder. Everything works on strings in memory, without
 * a network.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/services/AppIdentity.h"
#include "game/services/crosspromotion/Game.h"

namespace fizz {
namespace {

const std::string kSelf(kApplicationIdentifier);

// Builds a catalogue in which this game advertises Alpha and Beta. selfExtra lands inside this
// game's entry and others after it in the list, so each must start with a comma unless it is
// empty. Alpha and Beta get no entries of their own here; others has to supply them.
std::string Catalogue(const std::string& selfExtra, const std::string& others) {
    return R"({"HostingUrl": "http://promo.example/", "Games": [
        {"Name": "Fern Fizz", "PlayStoreBundle": ")" +
           kSelf + R"(", "AdvertisedGamesAndroid": [{"format": 0, "gameName": "Alpha"}, {"gameName": "Beta"}])" +
           selfExtra + "}" + others + "]}";
}

const std::string kAlphaBeta = R"(, {"Name": "Alpha", "PlayStoreBundle": "com.example.alpha", "IconName": "a.png"},
    {"Name": "Beta", "PlayStoreBundle": "com.example.beta", "IconName": "b.png", "Description": "Blocks"})";

TEST(Catalogue, FindsThisGameAndTheGamesItAdvertisesInOrder) {
    auto c = ParseCatalogue(Catalogue("", kAlphaBeta), kApplicationIdentifier);
    // Asserted before any use of c, because a refused catalogue has no value to read.
    ASSERT_TRUE(c.ok()) << c.error().message;
    EXPECT_EQ(c->thisGame->Name, "Fern Fizz");
    ASSERT_EQ(c->gamesToAdvertise.size(), 2u);
    EXPECT_EQ(c->gamesToAdvertise[0]->Name, "Alpha");
    EXPECT_EQ(c->gamesToAdvertise[1]->Description, "Blocks");
    // Missing keys keep their defaults.
    EXPECT_EQ(c->dataFile.IconsPath, "icons/");
    EXPECT_FALSE(c->AdvertiseOnlyFirstGame);
    EXPECT_FALSE(c->ShowDirectlyFromWidget);
    EXPECT_FLOAT_EQ(c->WidgetRefreshRate, 180);
}

TEST(Catalogue, TakesTheFlagsFromThisGamesAndroidFields) {
    // The iOS flag says the opposite of the Android one, so a true result shows which of the two
    // was read.
    auto c = ParseCatalogue(Catalogue(R"(, "AdvertiseOnlyFirstGameAndroid": true, "ShowDirectlyFromWidgetAndroid": true,
        "AdvertiseOnlyFirstGameiOS": false, "WidgetRefreshRate": 30)",
                                      kAlphaBeta),
                            kApplicationIdentifier);
    ASSERT_TRUE(c.ok()) << c.error().message;
    EXPECT_TRUE(c->AdvertiseOnlyFirstGame);
    EXPECT_TRUE(c->ShowDirectlyFromWidget);
    EXPECT_FLOAT_EQ(c->WidgetRefreshRate, 30);
}

TEST(Catalogue, LeavesOutAdvertisedGamesWithoutABundle) {
    // Alpha is found by name but has no bundle, so it is dropped without an error and Beta becomes
    // the first game.
    auto c = ParseCatalogue(Catalogue("", R"(, {"Name": "Alpha"}, {"Name": "Beta", "PlayStoreBundle": "com.b"})"),
                            kApplicationIdentifier);
    ASSERT_TRUE(c.ok()) << c.error().message;
    ASSERT_EQ(c->gamesToAdvertise.size(), 1u);
    EXPECT_EQ(c->gamesToAdvertise[0]->Name, "Beta");
}

TEST(Catalogue, AMissingHostingUrlIsTheCataloguesFolder) {
    // The third argument stands in for a missing HostingUrl. FolderOf cuts the address after its
    // last slash, so games.json goes and the slash stays.
    auto c = ParseCatalogue(R"({"Games": [{"PlayStoreBundle": ")" + kSelf + R"("}]})", kApplicationIdentifier,
                            FolderOf("http://127.0.0.1:8080/promo/games.json"));
    ASSERT_TRUE(c.ok()) << c.error().message;
    EXPECT_EQ(c->dataFile.HostingUrl, "http://127.0.0.1:8080/promo/");
    // An entry without an advertisement list is valid and simply yields no games.
    EXPECT_TRUE(c->gamesToAdvertise.empty());
}

TEST(Catalogue, ARefreshRateOfZeroOrLessKeepsTheDefault) {
    // Both rates are accepted as input but replaced by 180, so the widget never gets an interval
    // of zero or less.
    for (const char* rate : {"0", "-5"}) {
        auto c = ParseCatalogue(Catalogue(std::string(R"(, "WidgetRefreshRate": )") + rate, kAlphaBeta),
                                kApplicationIdentifier);
        ASSERT_TRUE(c.ok()) << c.error().message;
        EXPECT_FLOAT_EQ(c->WidgetRefreshRate, 180) << rate;
    }
}

TEST(Catalogue, RefusesWhatItCannotUse) {
    // what names the case in a failure, and says is a piece of the message the parser has to give,
    // so a text refused for a different reason fails too.
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    // The numbers probe the conversion to int. 4294967297 is 2^32 + 1 and would turn into 1 if it
    // were cut to 32 bits, so it must be refused by range, like 1e30. The 5000 brackets are
    // well-formed JSON and have to fail on depth alone.
    const Case cases[] = {
        {"an advertised name that matches no game", Catalogue("", R"(, {"Name": "Alpha", "PlayStoreBundle": "a"})"),
         "no game named 'Beta'"},
        {"this game missing", R"({"Games": [{"Name": "Alpha", "PlayStoreBundle": "com.a"}]})", "no game with the bundle"},
        {"not JSON", "{\"Games\": [", "not JSON"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"a name of the wrong kind", Catalogue("", R"(, {"Name": 7})"), "type"},
        {"games of the wrong kind", R"({"Games": {"Name": "x"}})", "type"},
        {"a game that is not an object", R"({"Games": [3]})", "not an object"},
        {"an advertisement that is not an object",
         R"({"Games": [{"PlayStoreBundle": ")" + kSelf + R"(", "AdvertisedGamesAndroid": ["Alpha"]}]})",
         "not an object"},
        {"nesting past any catalogue", std::string(5000, '[') + std::string(5000, ']'), "nested"},
        {"a catalogue number an int cannot hold", Catalogue(R"(, "AppIdInternal": 1e30)", kAlphaBeta),
         "AppIdInternal is out of range"},
        {"a whole catalogue number past an int", Catalogue(R"(, "AppIdInternal": 4294967297)", kAlphaBeta),
         "AppIdInternal is out of range"},
        {"a format an int cannot hold",
         R"({"Games": [{"PlayStoreBundle": ")" + kSelf + R"(", "AdvertisedGamesAndroid": [{"format": -1e30}]}]})",
         "format is out of range"},
        {"empty", "", "not JSON"},
    };
    for (const Case& c : cases) {
        auto r = ParseCatalogue(c.text, kApplicationIdentifier);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error().message.find(c.says), std::string::npos) << c.what << ": " << r.error().message;
    }
}

TEST(Catalogue, TheStorePageCarriesThisAppAsReferrer) {
    Game g;
    g.PlayStoreBundle = "com.example.alpha";
    // %3D and %26 are an encoded = and &. Left plain, the & would end the referrer value early and
    // make utm_medium a parameter of its own.
    EXPECT_EQ(g.GetDownloadUrl(),
              "market://details?id=com.example.alpha&referrer=utm_source%3Dcom.fernfizz.game%26utm_medium%3Dcrosspromotion");
}

TEST(Catalogue, IconAddressesStayInTheIconsFolder) {
    struct Case {
        const char* host;
        const char* folder;
        const char* name;
        const char* address;  // null: refused
    };
    // An accepted address is host, folder and name joined as they are, which is why host and
    // folder need their closing slash. The folder may be empty or nested but may not climb or
    // start at the root. The name must be a single plain file name: a slash, dots alone, a percent
    // escape, a query or an empty name is refused. The host has to be http or https.
    const Case cases[] = {
        {"http://promo.example/", "icons/", "a.png", "http://promo.example/icons/a.png"},
        {"https://promo.example/x/", "", "a-1_b.png", "https://promo.example/x/a-1_b.png"},
        {"http://promo.example/", "icons/small/", "a.png", "http://promo.example/icons/small/a.png"},
        {"http://promo.example/", "icons/", "../../secret.png", nullptr},
        {"http://promo.example/", "icons/", "sub/a.png", nullptr},
        {"http://promo.example/", "icons/", "..", nullptr},
        {"http://promo.example/", "icons/", "%2e%2e", nullptr},
        {"http://promo.example/", "icons/", "a.png?x=1", nullptr},
        {"http://promo.example/", "icons/", "", nullptr},
        {"http://promo.example/", "../", "a.png", nullptr},
        {"http://promo.example/", "icons", "a.png", nullptr},
        {"http://promo.example/", "/etc/", "a.png", nullptr},
        {"file:///tmp/", "icons/", "a.png", nullptr},
        {"http://promo.example", "icons/", "a.png", nullptr},
    };
    for (const Case& c : cases) {
        GameCollectionFile file;
        file.HostingUrl = c.host;
        file.IconsPath = c.folder;
        Game g;
        g.IconName = c.name;
        auto a = IconAddress(file, g);
        if (c.address) {
            ASSERT_TRUE(a.ok()) << c.name << ": " << a.error().message;
            EXPECT_EQ(*a, c.address);
        } else {
            // The streamed part is evaluated only when the check fails, that is, when there is an
            // address to print.
            EXPECT_FALSE(a.ok()) << c.host << c.folder << c.name << " gave " << *a;
        }
    }
}

}  // namespace
}  // namespace fizz
