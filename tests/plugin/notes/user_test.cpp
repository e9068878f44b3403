// The user's record as the directory lookup fills it, names, credentials and ids, on a provider
// whose session runs on a temporary data directory.
#include "ProviderFixture.h"

#include "notes/NotesAddressBook.h"
#include "notes/NotesUser.h"

#include "Lattice/Util.h"

#include <cstring>
#include <tuple>
#include <vector>

using Lattice::String;

namespace {

class UserRecordTest : public ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        if (HasFatalFailure())
            return;
        book = new hx::NotesAddressBook(provider);
        user = new hx::NotesUser(provider);
    }

    // Hands one looked-up value to the record as the lookup does: type word, then the bytes.
    void feed(const char* item, unsigned short type, const std::string& bytes) {
        std::vector<char> value(2 + bytes.size());
        std::memcpy(value.data(), &type, 2);
        std::memcpy(value.data() + 2, bytes.data(), bytes.size());
        std::string name(item);
        EXPECT_EQ(book->loadAddressBookItem(user.get(), nullptr, name.data(), 0, value.data(), type,
                                            static_cast<unsigned short>(value.size()), provider),
                  0);
    }

    hx::_UserInfoStruct& info() { return *user->getInfo(); }

    Lattice::Ptr<hx::NotesAddressBook> book;
    Lattice::Ptr<hx::NotesUser> user;
};

} // namespace

TEST_F(UserRecordTest, ANewUserHasAnEmptyRecordAndRecipient) {
    EXPECT_FALSE(user->isAuthenticated());
    EXPECT_FALSE(user->isValidUser());
    ASSERT_NE(user->getRecipient(), nullptr);
    EXPECT_TRUE(user->getRecipient()->get_smtpAddress().isEmpty());
    EXPECT_TRUE(info().mailFile.isEmpty());

    // The registered default constructor and a copy have no record at all.
    Lattice::Ptr<hx::NotesUser> bare =
        static_cast<hx::NotesUser*>(Lattice::ClassFactory::create("NotesUser"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getInfo(), nullptr);
    EXPECT_EQ(bare->getRecipient(), nullptr);
    EXPECT_FALSE(bare->isAuthenticated());
    Lattice::Ptr<hx::NotesUser> copy = static_cast<hx::NotesUser*>(user->copy(false));
    EXPECT_EQ(copy->getInfo(), nullptr);
    EXPECT_EQ(bare->getMailDatabase(provider), nullptr);
}

TEST_F(UserRecordTest, PersonItemsFillTheRecord) {
    using Field = Lattice::String hx::_UserInfoStruct::*;
    const std::tuple<const char*, const char*, Field> items[] = {
        {"FirstName", "Jane", &hx::_UserInfoStruct::firstName},
        {"MiddleInitial", "Q", &hx::_UserInfoStruct::middleInitial},
        {"LastName", "Doe", &hx::_UserInfoStruct::lastName},
        {"ShortName", "jdoe", &hx::_UserInfoStruct::shortName},
        {"MailServer", "CN=Mail1/O=Acme", &hx::_UserInfoStruct::mailServer},
        {"MailFile", "mail\\jdoe", &hx::_UserInfoStruct::mailFile},
        {"MailSystem", "1", &hx::_UserInfoStruct::mailSystem},
        {"InternetAddress", "jane.doe@acme.example", &hx::_UserInfoStruct::internetAddress},
        {"MailDomain", "Acme", nullptr},
    };
    for (const auto& [item, value, field] : items)
        feed(item, TYPE_TEXT, value);
    for (const auto& [item, value, field] : items) {
        if (field) {
            EXPECT_EQ(info().*field, value) << item;
        }
    }
    EXPECT_EQ(info().addressBookPath, "pab/jdoe_pab");
    EXPECT_EQ(user->getRecipient()->get_smtpAddress(), "jane.doe@acme.example");
    EXPECT_FALSE(user->isAuthenticated());
}

TEST_F(UserRecordTest, OddValuesAreIgnoredOrCut) {
    // A short name kept as a text list is not taken; neither is any empty value.
    feed("ShortName", TYPE_TEXT_LIST, textList({"jdoe", "jane"}));
    EXPECT_TRUE(info().shortName.isEmpty());
    feed("FirstName", TYPE_TEXT, "");
    EXPECT_TRUE(info().firstName.isEmpty());
    feed("LastName", 768 /* number */, std::string(8, '\0'));
    EXPECT_TRUE(info().lastName.isEmpty());

    // A mail file shorter than its folder prefix still gives a path.
    feed("MailFile", TYPE_TEXT, "ab");
    EXPECT_EQ(info().addressBookPath, "pab/_pab");

    // Values longer than the lookup buffer are cut to 519 characters.
    feed("LastName", TYPE_TEXT, std::string(600, 'x'));
    EXPECT_EQ(info().lastName.length(), 519);

    // A digest that is not one never authenticates, and neither does a missing one.
    info().password = "demo-password";
    feed("HTTPPassword", TYPE_TEXT, "not-a-digest");
    EXPECT_FALSE(user->isAuthenticated());
    EXPECT_EQ(info().passwordDigest, "not-a-digest");
}

TEST_F(UserRecordTest, ThePasswordIsCheckedAgainstTheDigest) {
    BYTE digest[SEC_DIGEST_SIZE] = {};
    WORD length = 0;
    const std::string secret = "demo-password";
    ASSERT_EQ(SECHashPassword(static_cast<WORD>(secret.size()), reinterpret_cast<const BYTE*>(secret.data()),
                              sizeof digest, &length, digest, 0, nullptr),
              NOERROR);
    const std::string stored(reinterpret_cast<const char*>(digest), length);

    info().password = "wrong";
    feed("HTTPPassword", TYPE_TEXT, stored);
    EXPECT_FALSE(user->isAuthenticated());
    info().password = secret;
    feed("HTTPPassword", TYPE_TEXT, stored);
    EXPECT_TRUE(user->isAuthenticated());
    // The last digest decides.
    info().password = std::string(SEC_MAX_PASSWORD + 1, 'p');
    feed("HTTPPassword", TYPE_TEXT, stored);
    EXPECT_FALSE(user->isAuthenticated());
}

TEST_F(UserRecordTest, NamesFromALoginName) {
    // Login name, then the abbreviated and common names it gives.
    const std::tuple<const char*, const char*, const char*> names[] = {
        {"CN=Jane Doe/O=Acme@AcmeDomain", "Jane Doe/Acme", "Jane Doe"},
        {"jdoe", "jdoe", "jdoe"},
        {"jane@acme.example", "jane", nullptr},
    };
    for (const auto& [login, abbreviated, common] : names) {
        String name(login);
        book->setNames(&info(), name, provider);
        EXPECT_EQ(info().loginName, login);
        EXPECT_EQ(info().abbreviatedName, abbreviated) << login;
        if (common) {
            EXPECT_EQ(info().commonName, common) << login;
        }
    }
    String full("CN=Jane Doe/O=Acme");
    book->setNames(&info(), full, provider);
    EXPECT_EQ(info().credentialName, "Jane Doe/Acme");
}

TEST_F(UserRecordTest, BasicCredentials) {
    info().credentialName = "Jane Doe/Acme";
    info().password = "demo-password";
    const String line = user->getBase64Credentials();
    EXPECT_EQ(line,
              "Authorization: Basic " + Lattice::BaseObject64::encode(String("Jane Doe/Acme:demo-password")));
    std::vector<char> decoded;
    ASSERT_TRUE(Lattice::BaseObject64::decode(line.substring(21), decoded));
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), "Jane Doe/Acme:demo-password");
    EXPECT_EQ(line.find('\n'), -1);

    // RFC 7617's own example, and an empty password keeping the colon.
    info().credentialName = "Aladdin";
    info().password = "open sesame";
    EXPECT_EQ(user->getBase64Credentials(), "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    info().password = "";
    EXPECT_EQ(user->getBase64Credentials(), "Authorization: Basic QWxhZGRpbjo=");
}

TEST_F(UserRecordTest, UserIdsCarryTheNameAfterTheMarker) {
    String id;
    book->getUserIdString("CN=Jane Doe/O=Acme", id, provider);
    const long marker = id.find(String("---"));
    ASSERT_GT(marker, 0) << id.c_str();
    EXPECT_EQ(hx::NotesAddressBook::getUserNameFromId(id), "CN=Jane Doe/O=Acme");
    EXPECT_EQ(hx::NotesAddressBook::getUserNameFromId("12/05/2026 10:00:00 AM---a---b"), "a---b");
    EXPECT_EQ(hx::NotesAddressBook::getUserNameFromId("no marker"), "no marker");
    EXPECT_EQ(hx::NotesAddressBook::getUserNameFromId("---"), "");
}

TEST(FilterQuery, TheFilterIsOnePhraseOfItsWords) {
    EXPECT_EQ(hx::NotesAddressBook::filterQuery("smi"),
              "([FullName] CONTAINS \"smi*\") OR ([ListName] CONTAINS \"smi*\")");
    EXPECT_EQ(hx::NotesAddressBook::filterQuery("  Jane   Do "),
              "([FullName] CONTAINS \"Jane Do*\") OR ([ListName] CONTAINS \"Jane Do*\")");
    // Query syntax in the filter is reduced to blanks inside the phrase.
    const String hostile = hx::NotesAddressBook::filterQuery("x\") OR ([FullName] CONTAINS \"a*");
    EXPECT_EQ(hostile, "([FullName] CONTAINS \"x OR FullName CONTAINS a*\") OR "
                       "([ListName] CONTAINS \"x OR FullName CONTAINS a*\")");
    EXPECT_TRUE(hx::NotesAddressBook::filterQuery("\")([*]&|!").isEmpty());
    EXPECT_TRUE(hx::NotesAddressBook::filterQuery("").isEmpty());
    // Non-ASCII letters arrive as UTF-8 and go into Notes as its 8-bit text.
    EXPECT_EQ(hx::NotesAddressBook::filterQuery("M\xC3\xBCller"),
              "([FullName] CONTAINS \"M\xFCller*\") OR ([ListName] CONTAINS \"M\xFCller*\")");
}
