/*
 * Holds the panel's built-in emoji as space-separated UTF-8 text, split into lists once, on the
 * first call, and handed out by reference from then on. The order of the entries matters:
 * ovixEmojiPages shows them in this order and fills the recent page from the first one when
 * nothing has been picked yet.
 */
#include "chat/composer/ovix_emoji_data.h"

namespace orvane {

namespace {

QStringList emojiList(const char *spaced)
{
    // Splitting at spaces and not by character keeps an emoji of several code points, such as one
    // with a presentation selector, in one piece. A doubled space adds no empty entry.
    return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

const QList<OvixEmojiCategory> &ovixEmojiCategories()
{
    // Single code points, except the few that need the emoji presentation selector.
    static const QList<OvixEmojiCategory> categories{
        {QStringLiteral("common"), QStringLiteral("常用"), emojiList("😀 😃 😄 😁 😆 😅 😂 🤣 🙂 🙃 😉 😊 😇 🥰 😍 🤩 😘 😋 😛 😜 🤪 🤗 🤭 🤫 🤔 🙄 😬 😌 😔 😪 😴 😷 🤒 🥵 🥶 🤯 🥳 😎 🤓 🥺 😭 😱 😤 😡 🤬 😈 💀 💩 🤡 👻 👽 🤖 😺 😹 😻 🙀")},
        {QStringLiteral("gesture"), QStringLiteral("手势"), emojiList("👋 🤚 ✋ 🖖 👌 🤌 🤏 🤞 🤟 🤘 🤙 👈 👉 👆 👇 👍 👎 ✊ 👊 🤛 🤜 👏 🙌 👐 🤲 🤝 🙏 💪 ✌️ ☝️ 🖐️")},
        {QStringLiteral("heart"), QStringLiteral("心形"), emojiList("❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 💕 💞 💓 💗 💖 💘 💝 💟 💌 💋")},
        {QStringLiteral("nature"), QStringLiteral("动物自然"), emojiList("🐶 🐱 🐭 🐹 🐰 🦊 🐻 🐼 🐨 🐯 🦁 🐮 🐷 🐸 🐵 🙈 🙉 🙊 🐔 🐧 🐦 🐤 🦄 🐝 🦋 🐌 🐞 🐢 🐍 🐙 🐬 🐳")},
        {QStringLiteral("food"), QStringLiteral("食物饮品"), emojiList("🍎 🍐 🍊 🍋 🍌 🍉 🍇 🍓 🫐 🍒 🍑 🥭 🍍 🥥 🥝 🍅 🥑 🥦 🥕 🌽 🥒 🥬 🧄 🧅 🍄 🥜 🍞 🥐 🥖 🧀 🥚 🍳")},
        {QStringLiteral("activity"), QStringLiteral("活动运动"), emojiList("⚽ 🏀 🏈 ⚾ 🥎 🎾 🏐 🏉 🥏 🎱 🏓 🏸 🏒 🏑 🥅 ⛳ 🏹 🎣 🤿 🥊 🥋 🎽 🛹 🛼 🛷 🥌 🎿 🏂 🪂 🤼 🤸 🧘")},
        {QStringLiteral("travel"), QStringLiteral("旅行地点"), emojiList("🚗 🚕 🚙 🚌 🚎 🛺 🚓 🚑 🚒 🚐 🚚 🚛 🚜 🛵 🚲 🛴 🚨 🚔 🚍 🚘 🚖 🚡 🚠 🚟 🚃 🚋 🚝 🚄 🚅 🚈 🚂 🚀")},
        {QStringLiteral("symbols"), QStringLiteral("物品符号"), emojiList("⌚ 📱 💻 📞 💾 💿 📀 💡 🔦 📷 📺 📻 ⏰ 🎁 🎈 🎉 🎊 📚 📝 📌 📎 🔑 🔒 💰 💎 ⭐ 🌟 ✨ 🔥 💯 ✅ ❌")},
    };
    return categories;
}

} // namespace orvane
