// The gateway's message formats pass through gettext (the C library's)
// before they are formatted: with a catalogue for a test domain bound, the
// translated texts reach Scierror.
//
// gettext ignores LANGUAGE under the "C" locale, and a test machine may have
// no locale but C and C.UTF-8 (which glibc has built in). Under C.UTF-8 it
// honours LANGUAGE, and LANGUAGE=fr selects
// <KOVREL_TEST_LOCALE_DIR>/fr/LC_MESSAGES/kovrel_test.mo with no French
// locale installed. The suite puts the domain, the locale and LANGUAGE back
// as they were when it ends.
#include <clocale>
#include <cstdlib>
#include <string>

#include <libintl.h>

#include "expect.hpp"
#include "test_host.hpp"

namespace {

constexpr const char *kDomain = "kovrel_test";

struct TranslationCase {
  const char *name;
  void (*stage)(standin::Host &);
  const char *text;  // what Scierror receives for kovrel_fdcs
};

const TranslationCase kTranslationCases[] = {
    {"WrongType", [](standin::Host &h) { h.inputs[1] = standin::of_type(standin::kString); },
     "kovrel_fdcs : type incorrect pour l'argument d'entree n.1. Une matrice est attendue.\n"},
    {"WrongContent",
     [](standin::Host &h) { h.inputs[1] = standin::of_type(standin::kMatrixOfDouble, true); },
     "kovrel_fdcs : contenu incorrect pour l'argument d'entree n.1. Une matrice reelle est "
     "attendue.\n"},
    {"NoMemory", [](standin::Host &h) { h.heap_exhausted = true; },
     "kovrel_fdcs : plus de memoire.\n"},
};
void PrintTo(const TranslationCase &c, std::ostream *os) { *os << c.name; }

class TranslationTest : public gwtest::HostTest,
                        public ::testing::WithParamInterface<TranslationCase> {
 protected:
  static void SetUpTestSuite() {
    saved_locale_ = std::setlocale(LC_ALL, nullptr);
    saved_domain_ = textdomain(nullptr);
    const char *language = std::getenv("LANGUAGE");
    had_language_ = language != nullptr;
    if (had_language_) saved_language_ = language;

    locale_set_ = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    setenv("LANGUAGE", "fr", 1);
    bindtextdomain(kDomain, KOVREL_TEST_LOCALE_DIR);
    textdomain(kDomain);
  }
  static void TearDownTestSuite() {
    textdomain(saved_domain_.c_str());
    if (had_language_)
      setenv("LANGUAGE", saved_language_.c_str(), 1);
    else
      unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, saved_locale_.c_str());
  }
  void SetUp() override {
    gwtest::HostTest::SetUp();
    ASSERT_TRUE(locale_set_) << "the C library has no C.UTF-8 locale";
  }

  static std::string saved_locale_, saved_domain_, saved_language_;
  static bool had_language_, locale_set_;
};

std::string TranslationTest::saved_locale_, TranslationTest::saved_domain_,
    TranslationTest::saved_language_;
bool TranslationTest::had_language_, TranslationTest::locale_set_;

TEST_P(TranslationTest, TranslatedFormatReachesScierror) {
  host.inputs[1] = standin::real_matrix(1, 1, {1.0});
  GetParam().stage(host);

  dispatch(1);

  EXPECT_EQ(host.errors, (std::vector<standin::Message>{{999, GetParam().text}}));
}

INSTANTIATE_TEST_SUITE_P(Messages, TranslationTest, ::testing::ValuesIn(kTranslationCases),
                         kovrel::test::ByName());

}  // namespace
