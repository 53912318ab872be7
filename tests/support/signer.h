#pragma once

#include <string>

namespace tervalis::test {

// A publisher's key pair, signing as minisign does, for tests that need
// signatures made here (the Windows tests have no minisign to run).
class Signer {
  public:
    Signer();

    // The public key file's text: its comment line, then the key.
    std::string publicKeyText() const;
    // A signature file of `data` in the prehashed form, or in the legacy
    // unhashed one, with the trusted comment bound to it.
    std::string sign(const std::string& data, const std::string& trustedComment,
                     bool legacy = false) const;

  private:
    unsigned char id_[8];
    unsigned char public_[32];
    unsigned char secret_[64];
};

}  // namespace tervalis::test
