// The per-user profile behind IProfile: sections of values kept in a file between runs.
// Internal to kvicore; the file format is described at the top of KVProfile.cpp.
#pragma once

#include "IProfile.h"
#include "KVTree.h"

#include <QString>

#include <memory>

// The profile file's text read into sections of user values, or the reason it is malformed
// ("line N: ..."; the root is then empty).
struct KVParsedProfile
{
    std::shared_ptr<KVNode> root = std::make_shared<KVNode>();
    QString error;
};
KVParsedProfile kvParseProfile(const QByteArray &bytes);
// The text of the profile file holding the user values of `root`'s sections.
QByteArray kvProfileText(const KVNode &root);

class KVProfileStore
{
public:
    // Takes the sections of `defaults` (the world file's profile defaults) and lays the
    // user's file over them. A missing file is an empty profile; a malformed or unreadable
    // one is reported with qWarning, left as it is and the defaults alone are used.
    // It is moved aside before the first write, and when that fails nothing is written.
    KVProfileStore(const QString &filePath, const KVNode *defaults);
    // Writes the file when something changed since the last write.
    ~KVProfileStore();
    KVProfileStore(const KVProfileStore &) = delete;
    KVProfileStore &operator=(const KVProfileStore &) = delete;

    std::shared_ptr<KVNode> root() const { return m_root; } // children are the sections
    void markDirty() { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    // Writes the values that the user set, atomically; true on success or when nothing changed.
    // A failure is reported with qWarning, once: the same failure again (the write at exit
    // after a failed flush) is not repeated.
    bool save();
    QString filePath() const { return m_path; }
    QString loadError() const { return m_loadError; }

private:
    void load();
    // Reports `message` unless it is the failure reported last.
    void reportFailure(const QString &message);

    QString m_path;
    std::shared_ptr<KVNode> m_root;
    bool m_dirty = false;
    bool m_keepBrokenFile = false; // the file on disk could not be used: move it aside before writing
    QString m_loadError;
    QString m_reportedFailure; // the last failed write's message, until a write succeeds
};

class KVProfileObject final : public CKVUnknownImpl<IProfile>
{
public:
    explicit KVProfileObject(std::shared_ptr<KVProfileStore> store) : m_store(std::move(store)) {}

    IParam *section(const char *name, int create) override;
    IKVEnumNames *sections() override;
    int removeSection(const char *name) override;
    int flush() override { return m_store->save() ? 1 : 0; }

    KVProfileStore &store() { return *m_store; }

private:
    std::shared_ptr<KVProfileStore> m_store;
};
