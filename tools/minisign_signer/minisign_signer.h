#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tervalis::tools {

// A publisher's key pair, signing as minisign does: the tools sign sample
// releases with it, and the tests sign what they check (the Windows tests have
// no minisign to run).
class Signer {
  public:
    // A fresh key pair.
    Signer();
    // The key of a minisign secret key file made without a password
    // (minisign -G -W); nothing for any other text, and `error` says why.
    static std::optional<Signer> fromSecretKeyFile(std::string_view text, std::string& error);
    ~Signer();

    // The key's id as minisign shows it.
    std::string keyId() const;

    // The public key file's text: its comment line, then the key.
    std::string publicKeyText() const;
    // A signature file of `data` in the prehashed form, or in the legacy
    // unhashed one, with the one-line trusted comment bound to it.
    std::string sign(std::string_view data, std::string_view trustedComment,
                     bool legacy = false) const;

  private:
    Signer(const std::array<std::uint8_t, 8>& id, const std::array<std::uint8_t, 64>& secret);

    std::array<std::uint8_t, 8> id_{};
    std::array<std::uint8_t, 32> public_{};
    std::array<std::uint8_t, 64> secret_{};
};

}  // namespace tervalis::tools
