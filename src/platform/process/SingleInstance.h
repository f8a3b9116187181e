#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace kuvelo {

// Tells whether another instance of the program runs for this user, by a
// lock in the user's runtime directory. A lock left by a crashed run is
// taken over.
class SingleInstance {
public:
    // lockDir empty: the user's runtime directory.
    explicit SingleInstance(const QString& lockDir = {});

    // True when another instance holds the lock.
    bool anotherIsRunning();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace kuvelo
