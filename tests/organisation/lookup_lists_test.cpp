// Lookup lists: trimmed values, unique within their kind, and changes that say when the entry is gone.
#include "OrgFixture.h"

#include "organisation/LookupLists.h"

namespace {

class LookupListsTest : public OrgTest {};

// Refusals are tried first, while the entry still reads 大专, and accepted changes follow. The 职称
// entry with the same text must not get in the way of either.
TEST_F(LookupListsTest, ValuesAreTrimmedAndUniqueWithinTheirKind)
{
    const qint64 id = AddLookupEntry(db(), QStringLiteral("学历"), QStringLiteral("  大专 "));
    EXPECT_EQ(LookupEntries(db(), QStringLiteral("学历")).front().text, QStringLiteral("大专"));
    AddLookupEntry(db(), QStringLiteral("职称"), QStringLiteral("大专"));  // another kind
    struct Case {
        const char* what;
        std::function<void()> action;
        QString message;
    };
    // An entry's own text counts as taken too, so saving it unchanged is refused like a duplicate.
    // The id 99999 stands for an entry that is not there.
    const Case cases[] = {
        {"blanks only", [&] { AddLookupEntry(db(), QStringLiteral("学历"), QStringLiteral("   ")); }, "请输入内容！"},
        {"the same text", [&] { AddLookupEntry(db(), QStringLiteral("学历"), QStringLiteral("大专")); }, "新增信息已存在！"},
        {"an entry's own unchanged text", [&] { UpdateLookupEntry(db(), id, 0, QStringLiteral("学历"), QStringLiteral("大专")); },
         "新增信息已存在！"},
        {"an entry deleted meanwhile", [&] { UpdateLookupEntry(db(), 99999, 0, QStringLiteral("学历"), QStringLiteral("本科")); },
         "该信息已被删除，请重新选择!"},
        {"deleting a deleted entry", [&] { DeleteLookupEntry(db(), 99999, 0); }, "该信息已被删除，请重新选择!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            // Records the failure and lets the loop go on to the remaining cases, where FAIL would
            // leave the test.
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    const qint64 second = AddLookupEntry(db(), QStringLiteral("学历"), QStringLiteral("本科"));
    // Ids grow with each new entry, in step with the order of creation checked below.
    EXPECT_GT(second, id);
    UpdateLookupEntry(db(), id, 0, QStringLiteral("学历"), QStringLiteral("硕士"));
    const std::vector<LookupEntry> entries = LookupEntries(db(), QStringLiteral("学历"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, QStringLiteral("硕士"));  // kept in the order of creation
    DeleteLookupEntry(db(), second, 0);
    // Only the changed first entry is left in this kind.
    EXPECT_EQ(LookupEntries(db(), QStringLiteral("学历")).size(), 1u);
}

// A tab's caption is what the user sees, while its kind is the key its entries are stored under.
// The pairs below are tabs where the two differ, so storing by caption would miss the existing
// entries.
TEST_F(LookupListsTest, TabsStoreUnderTheirKinds)
{
    const std::vector<LookupTab>& tabs = LookupTabs();
    ASSERT_EQ(tabs.size(), 14u);
    EXPECT_EQ(tabs.front().caption, QStringLiteral("籍贯"));
    const std::pair<const char*, const char*> renamed[] = {{"文化程度", "学历"}, {"外语水平", "语言能力"}, {"证书", "操作证"}};
    for (const auto& [caption, kind] : renamed) {
        const QString wanted = QString::fromUtf8(caption);  // clang 14 captures no structured binding
        const auto it = std::find_if(tabs.begin(), tabs.end(), [&](const LookupTab& t) { return t.caption == wanted; });
        // Stops before the iterator is dereferenced when no tab has the caption.
        ASSERT_NE(it, tabs.end());
        EXPECT_EQ(it->kind, QString::fromUtf8(kind));
    }
}

} // namespace
