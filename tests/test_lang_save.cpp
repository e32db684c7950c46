// SPDX-License-Identifier: GPL-3.0-or-later
// Where the language setting is saved when the working directory does not take every write: a
// folder that takes no new file gets its writable setting file rewritten in place, a writable
// folder always gets the file replaced whole, and a final replace that fails after a good write
// is a failure.
//
// Root passes every permission check, so as root each write runs with the file-system identity
// of another user (setfsuid: this thread only, and the capabilities that skip the checks drop
// with it), and the folders and files are laid out for that user.
#include "lang_file_kit.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace halvoro;
using namespace halvoro::kit;

namespace {

constexpr uid_t other_user = 65534; // "nobody" on Debian
constexpr gid_t other_group = 65534;

// While it lives, file-system permission checks on this thread bind as they would for an
// ordinary user: as root, those of another user.
class PermissionsBind {
public:
    PermissionsBind() {
        if (!running_as_root())
            return;
        setfsgid(other_group);
        setfsuid(other_user);
        // setfsuid reports the identity in force before the call, so a repeat tells.
        switched = setfsuid(other_user) == static_cast<int>(other_user);
    }
    ~PermissionsBind() {
        if (!running_as_root())
            return;
        setfsuid(0);
        setfsgid(0);
    }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

    bool in_force() const { return !running_as_root() || switched; }

private:
    bool switched = false;
};

ino_t inode_of(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? info.st_ino : 0;
}

QStringList entries() {
    return QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDir::Name);
}

// Modes as the writer sees them: as root the owner is someone else, so "others" decide.
bool set_mode(const QString& path, mode_t as_owner, mode_t as_root) {
    return ::chmod(QFile::encodeName(path).constData(), running_as_root() ? as_root : as_owner) ==
           0;
}

} // namespace

class TestLangSave : public QObject {
    Q_OBJECT

    WorkingDirPerCase work_dir;

private slots:
    void init() { QVERIFY(work_dir.enter()); }
    void cleanup() {
        QFile::setPermissions(work_dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        work_dir.leave();
    }

    void a_folder_that_takes_no_new_file_gets_the_file_rewritten_in_place_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("code");
        QTest::newRow("the other code") << lang_file_content(u"zh") << "en";
        QTest::newRow("the same code") << lang_file_content(u"zh") << "zh";
        QTest::newRow("a longer setting") << longer_en_content << "zh";
        QTest::newRow("an empty file") << QByteArray() << "en";
    }
    void a_folder_that_takes_no_new_file_gets_the_file_rewritten_in_place() {
        QFETCH(QByteArray, before);
        QFETCH(QString, code);
        QVERIFY(write_file(LANG_FILE, before));
        QVERIFY(set_mode(LANG_FILE, 0644, 0666));
        QVERIFY(set_mode(work_dir.path(), 0555, 0755));
        const ino_t inode = inode_of(LANG_FILE);

        bool saved = false;
        {
            const PermissionsBind bind;
            QVERIFY(bind.in_force());
            saved = save_lang(code);
        }
        QVERIFY(saved);
        QCOMPARE(read_setting(LANG_FILE), lang_file_content(code));
        QCOMPARE(inode_of(LANG_FILE), inode); // the same file, rewritten
        QCOMPARE(entries(), QStringList{"lang.json"});
        QCOMPARE(saved_language_code(load_lang()).value_or(QString()), code);
    }

    void a_writable_folder_gets_the_file_replaced_whole_data() {
        QTest::addColumn<bool>("as_another_user");
        QTest::newRow("the folder's owner") << false;
        QTest::newRow("another user, the folder open to all") << true;
    }
    void a_writable_folder_gets_the_file_replaced_whole() {
        // Replaced whole: a new file takes the old one's name, so a failure part way through
        // could never have left the setting cut short.
        QFETCH(bool, as_another_user);
        QVERIFY(write_file(LANG_FILE, longer_en_content));
        if (as_another_user) {
            QVERIFY(set_mode(LANG_FILE, 0644, 0666));
            QVERIFY(set_mode(work_dir.path(), 0755, 0777));
        }
        const ino_t inode = inode_of(LANG_FILE);

        bool saved = false;
        if (as_another_user) {
            const PermissionsBind bind;
            QVERIFY(bind.in_force());
            saved = save_lang("zh");
        } else {
            saved = save_lang("zh");
        }
        QVERIFY(saved);
        QCOMPARE(read_setting(LANG_FILE), lang_file_content(u"zh"));
        QVERIFY(inode_of(LANG_FILE) != inode);
        QCOMPARE(entries(), QStringList{"lang.json"});
    }

    void nothing_is_written_where_neither_folder_nor_file_takes_it_data() {
        QTest::addColumn<bool>("file_exists");
        QTest::newRow("a setting file that may not be written") << true;
        QTest::newRow("no setting file") << false;
    }
    void nothing_is_written_where_neither_folder_nor_file_takes_it() {
        QFETCH(bool, file_exists);
        if (file_exists) {
            QVERIFY(write_file(LANG_FILE, longer_en_content));
            QVERIFY(set_mode(LANG_FILE, 0444, 0644));
        }
        QVERIFY(set_mode(work_dir.path(), 0555, 0755));

        bool saved = true;
        {
            const PermissionsBind bind;
            QVERIFY(bind.in_force());
            saved = save_lang("zh");
        }
        QVERIFY(!saved);
        QCOMPARE(entries(), file_exists ? QStringList{"lang.json"} : QStringList{});
        if (file_exists)
            QCOMPARE(read_setting(LANG_FILE), longer_en_content);
    }

    void a_final_replace_that_fails_after_a_good_write_is_a_failure() {
        // In a folder open to all but sticky, as /tmp is, a file may be replaced only by its
        // owner: the temporary file is made and written, and only the rename is refused.
        if (!running_as_root())
            QSKIP("needs a setting file owned by another user, which only root can lay out");
        QVERIFY(write_file(LANG_FILE, longer_en_content));
        QVERIFY(set_mode(LANG_FILE, 0644, 0666));
        QVERIFY(set_mode(work_dir.path(), 01777, 01777));

        bool saved = true;
        {
            const PermissionsBind bind;
            QVERIFY(bind.in_force());
            saved = save_lang("zh");
        }
        QVERIFY(!saved);
        QCOMPARE(read_setting(LANG_FILE), longer_en_content);
        QCOMPARE(entries(), QStringList{"lang.json"}); // the temporary file is gone
    }
};

QTEST_GUILESS_MAIN(TestLangSave)
#include "test_lang_save.moc"
