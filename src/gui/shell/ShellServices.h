#pragma once
// What the start-up sequence asks of the desktop and of the maker's web service: file-type
// registration, the update check, the subscription prompt and the web site. The program
// installs the real services once they exist; the default one does nothing and never touches
// the network.

#include <QString>
#include <memory>

class CShellServices {
public:
    virtual ~CShellServices() = default;
    // False when the file types could not be registered.
    virtual bool RegisterFileTypes() { return true; }
    // The file that the last failed registration could not write; empty when unknown.
    virtual QString FileTypesFailure() const { return {}; }
    // The periodic subscription prompt; clears AppShowSubscribe once an address was sent.
    virtual void SubscriptionPrompt() {}
    // The update check; startUp tells it that the start-up sequence asked.
    virtual void CheckUpdates(bool startUp) { (void)startUp; }
    virtual void OpenWebSite() {}
};
