// A friend notice asks the notification switches first (a storage read): the page the services
// live on may be closed meanwhile. The sanitizer build watches the frame.
#include "home_fixture.h"
#include "app/home/signed_in_services.h"
#include "contacts/name_book_store.h"
#include "contacts/person_name_book.h"
#include "im/stores/notify_user_settings_store.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(SignedInServicesTest, AFriendNoticeWhosePageClosedWhileItsSwitchesWereReadRaisesNothing)
{
    // The pass with the page left open is the control: it shows that the notice does get raised,
    // so an empty list in the other pass is due to the closed page.
    for (const bool pageCloses : {false, true}) {
        auto storage = std::make_shared<GatedStorage>();
        // Keeps the read of the switches pending, which leaves the notice suspended halfway until
        // release() is called.
        storage->hold(notifyUserSettingsKey());
        NotifyUserSettingsStore settings(storage);
        ManualTime time;
        PersonNameBook names([] { return createNameBookStore(std::make_shared<MemorySecureStorage>()); });
        QStringList raised;

        auto *page = new QWidget;
        SignedInServiceInputs inputs;
        inputs.live.session.accid = QStringLiteral("a1");
        inputs.names = &names;
        inputs.switches = NotifySwitches(&settings, &time);
        inputs.notify = [&raised](QString title, QString, QVariantMap) { raised.append(title); };
        SignedInFace face;
        face.page = page;
        face.desktop = true; // leaves the process's friends badge alone
        auto *services = new SignedInServices(std::move(inputs), face);

        services->showFriendNotice(
            FriendNotice{QStringLiteral("u5"), QStringLiteral("新的好友申请"), QStringLiteral("五"), QStringLiteral("request")});
        EXPECT_TRUE(raised.isEmpty()) << "the switches are still being read";
        if (pageCloses)
            delete page;
        // Attached before the release, so the changed signal that marks the end of the read cannot
        // be missed.
        QSignalSpy read(&settings, &NotifyUserSettingsStore::changed);
        storage->release(notifyUserSettingsKey());
        ASSERT_TRUE(spinUntil([&] { return read.count() == 1; }));
        // The signal tells only that the settings have loaded. Pending events are run as well, so
        // that the waiting notice can resume and raise its title, or show that it wrongly does so
        // for a closed page, before the list is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(raised, pageCloses ? QStringList() : QStringList{QStringLiteral("新的好友申请")}) << pageCloses;
        if (!pageCloses)
            delete page;
    }
}

} // namespace
} // namespace orvane::test
