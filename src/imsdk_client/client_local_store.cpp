#include "imsdk_client/client_local_store.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/base/json_in.h"
#include "imsdk/nim_init_options.h"
#include "imsdk_wire/wire_codec.h"
#include "platform/data_key.h"
#include "platform/private_file_io.h"
#include "platform/secure_entry_codec.h"

#include <QByteArray>
#include <QDir>
#include <sodium.h>

namespace orvane {

namespace {

// Raised whenever the saved form changes: an older file then reads as empty and the next
// sync refills it, rather than being read wrongly.
constexpr int kLocalDbFormat = 1;

// The SDK's database key is a text of unknown form; hashing it under a name of our own gives
// a full-size key that serves these files only.
DataKey localStoreKeyOf(const QString &databaseKey)
{
    ensureSodium();
    QByteArray input = QByteArrayLiteral("orvane.client-local-db\n") + databaseKey.toUtf8();
    QByteArray raw(DataKey::kSize, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(raw.data()), size_t(raw.size()),
                       reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()), nullptr,
                       0);
    const std::optional<DataKey> key = DataKey::fromBytes(raw);
    sodium_memzero(input.data(), size_t(input.size()));
    sodium_memzero(raw.data(), size_t(raw.size()));
    return *key;
}

// Appends the list as a JSON array, one item's tree at a time: a long history (thousands of
// messages) never stands as one JSON tree, several times the size of its text, while it is
// written. The heap such a tree took stays with the process after it is freed.
template<typename T>
void appendLocalList(std::string &out, const char *key, const QList<T> &items)
{
    out += ",\"";
    out += key;
    out += "\":[";
    bool first = true;
    for (const T &item : items) {
        if (!first)
            out += ',';
        first = false;
        out += toWire(item).dump();
    }
    out += ']';
}

// The saved form: the same JSON object a tree of the state would dump to.
std::string localStateText(const ClientLocalDbState &state)
{
    std::string out = "{\"format\":" + std::to_string(kLocalDbFormat);
    out += ",\"token\":" + toWire(state.token).dump();
    out += ",\"synced\":";
    out += state.synced ? "true" : "false";
    appendLocalList(out, "conversations", state.conversations);
    appendLocalList(out, "messages", state.messages);
    appendLocalList(out, "joinedTeams", state.joinedTeams);
    appendLocalList(out, "otherTeams", state.otherTeams);
    Json marks = Json::object();
    for (const auto &[teamId, mark] : state.wipeMarks)
        marks[utf8(teamId)] = mark;
    out += ",\"wipeMarks\":" + marks.dump();
    out += '}';
    return out;
}

// Saved states from before wipe marks were kept have none.
bool localWipeMarksFrom(const Json &json, std::map<QString, qint64> &out)
{
    const auto marks = json.find("wipeMarks");
    if (marks == json.end() || marks->is_null())
        return true;
    if (!marks->is_object())
        return false;
    for (auto it = marks->begin(); it != marks->end(); ++it) {
        if (!it.value().is_number_integer())
            return false;
        out[qs(it.key())] = it.value().get<qint64>();
    }
    return true;
}

bool localStateFromJson(const Json &json, ClientLocalDbState &out)
{
    int format = 0;
    return json.is_object() && wireMember(json, "format", format) && format == kLocalDbFormat
           && wireMember(json, "token", out.token) && wireMember(json, "synced", out.synced)
           && wireMember(json, "conversations", out.conversations) && wireMember(json, "messages", out.messages)
           && wireMember(json, "joinedTeams", out.joinedTeams) && wireMember(json, "otherTeams", out.otherTeams)
           && localWipeMarksFrom(json, out.wipeMarks);
}

} // namespace

ClientLocalStore::ClientLocalStore(TimerSource &timers) : timers_(timers) {}

ClientLocalStore::~ClientLocalStore() { flush(); }

void ClientLocalStore::configure(const NimInitOptions &options)
{
    flush();
    codec_.reset();
    folder_.clear();
    const bool keyed = options.database && !options.database->encryptionKey.isEmpty();
    if (options.keepDatabaseInMemory || !keyed || options.sdkRootDir.isEmpty())
        return;
    try {
        codec_ = std::make_unique<SecureEntryCodec>(localStoreKeyOf(options.database->encryptionKey));
        folder_ = QDir(options.sdkRootDir).filePath(QStringLiteral("local"));
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("本地数据库无法加密，本次只保存在内存中: ") + failureText(failure));
        return;
    }
    removeUnreadable();
}

// File names depend on the key, so a file sealed under a key that is gone would never be
// replaced by a save: it is removed instead, and so is anything else that does not open.
void ClientLocalStore::removeUnreadable() const
{
    try {
        const QDir dir(folder_);
        const QStringList names = dir.entryList({QStringLiteral("*") + SecureEntryCodec::kFileSuffix},
                                                QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            const QString path = dir.filePath(name);
            const std::optional<QByteArray> sealed = readPrivateFile(path, kMaxFileSize);
            const std::optional<SecureEntry> entry = sealed ? codec_->open(*sealed) : std::nullopt;
            if (!entry || codec_->fileNameFor(entry->key) != name)
                removePrivateFile(path);
        }
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("本地数据库旧文件清理失败: ") + failureText(failure));
    }
}

QString ClientLocalStore::filePathFor(const QString &account) const
{
    return folder_ + QLatin1Char('/') + codec_->fileNameFor(account);
}

ClientLocalDb &ClientLocalStore::dbOf(const QString &account)
{
    auto [it, created] = slots_.try_emplace(account);
    Slot &slot = it->second;
    if (created) {
        slot.db = std::make_unique<ClientLocalDb>();
        if (const std::optional<ClientLocalDbState> state = load(account))
            slot.db->importState(*state);
        slot.db->setOnChanged([this, account] { noteChanged(account); });
    }
    return *slot.db;
}

std::optional<ClientLocalDbState> ClientLocalStore::load(const QString &account) const
{
    // Nobody is signed in under an empty account: what it holds is never kept.
    if (!codec_ || account.isEmpty())
        return std::nullopt;
    try {
        // A long history makes this file large: the sealed bytes go before the parse builds its
        // tree, and the text is parsed from the decrypted UTF-8 as it is.
        std::optional<SecureUtf8Entry> entry;
        {
            const std::optional<QByteArray> sealed = readPrivateFile(filePathFor(account), kMaxFileSize);
            if (!sealed)
                return std::nullopt;
            entry = codec_->openUtf8(*sealed);
        }
        // A file moved here from another account's name opens, but names that account.
        ClientLocalDbState state;
        if (entry && entry->key == account) {
            const std::optional<Json> json = parseJsonIn(entry->value);
            sodium_memzero(entry->value.data(), size_t(entry->value.size()));
            entry->value.clear();
            if (json && localStateFromJson(*json, state))
                return state;
        }
        debugLog(QStringLiteral("本地数据库文件无法读取，按空库处理，同步后重建"));
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("本地数据库读取失败，按空库处理: ") + failureText(failure));
    }
    return std::nullopt;
}

void ClientLocalStore::noteChanged(const QString &account)
{
    if (!codec_ || account.isEmpty())
        return;
    Slot &slot = slots_.at(account);
    slot.dirty = true;
    if (!slot.saveTimer) {
        slot.saveTimer = timers_.createTimer([this, account] {
            auto it = slots_.find(account);
            if (it != slots_.end() && it->second.dirty)
                save(account, it->second);
        });
    }
    // Not re-armed by later changes: a steady stream of messages is still written every
    // kSaveDelay instead of never.
    if (!slot.saveTimer->isActive())
        slot.saveTimer->start(kSaveDelay);
}

void ClientLocalStore::save(const QString &account, Slot &slot)
{
    if (slot.saveTimer)
        slot.saveTimer->stop();
    slot.dirty = false;
    if (!codec_ || account.isEmpty())
        return;
    try {
        makePrivateFolder(folder_);
        const std::string text = localStateText(slot.db->exportState());
        replacePrivateFile(filePathFor(account),
                           codec_->sealUtf8(account, QByteArrayView(text.data(), qsizetype(text.size()))));
    } catch (const std::exception &failure) {
        slot.dirty = true; // the next change or flush tries again
        debugLog(QStringLiteral("本地数据库写入失败: ") + failureText(failure));
    }
}

void ClientLocalStore::flush()
{
    for (auto &[account, slot] : slots_) {
        if (slot.dirty)
            save(account, slot);
    }
}

} // namespace orvane
