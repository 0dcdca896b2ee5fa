#include "dodozir_avezedi_vid/registry_tasks.hpp"

#include "dodozir_avezedi_vid/orvane_export.hpp"

namespace dodozir_avezedi_vid {

namespace {

platform::curl::Limits registry_limits(const platform::env::Lookup& env) {
  using platform::env::shortened;
  return {shortened(env, "TARNIVO_TEST_REGISTRY_CONNECT_SECONDS", default_registry_limits.connect),
          shortened(env, "TARNIVO_TEST_REGISTRY_STALL_SECONDS", default_registry_limits.stall)};
}

// Settings first, then the environment, then the built-in endpoint: resolved anew for every call.
RegistryClientConfig client_config(const LocalStore& store, const platform::env::Lookup& env) {
  return {store.resolve_registry_url(env), store.resolve_registry_publish_token(env), env,
          registry_limits(env)};
}

// The id under which the document is, or already was, published locally.
registry::Result<std::string> publish_locally(const LocalStore& store, const json& document,
                                              const platform::env::Lookup& env) {
  auto published = store.publish_local(document, true);
  if (published) {
    export_published_package(store, *published, env, ExportFailure::silent);
    return std::move(published->id);
  }
  // Only the store's own refusal to overwrite counts: a text that merely mentions "already exists"
  // (a FormBox of that name failing validation) must not send an unpublished document.
  if (published.error().already_exists()) {
    if (auto own_id = text_member(document, "id")) return std::move(*own_id);
  }
  return std::unexpected(std::move(published.error().text));
}

}  // namespace

registry::Result<RegistryPublishOutcome> publish_to_registry_task(const LocalStore& store,
                                                                  const json& document,
                                                                  const platform::env::Lookup& env) {
  auto id = publish_locally(store, document, env);
  if (!id) return std::unexpected(std::move(id.error()));
  // The stored form (a Thing type migrated and normalised); the document as received when the
  // package cannot be read back.
  auto stored = store.load_local_package_for_export(*id);
  auto known = store.known_documents();
  if (!known) return std::unexpected(std::move(known.error()));
  return registry::publish_to_registry(client_config(store, env), stored ? *stored : document, *known);
}

registry::Result<RegistryUnpublishOutcome> unpublish_from_registry_task(const LocalStore& store,
                                                                        std::string_view package_id,
                                                                        const platform::env::Lookup& env) {
  return registry::unpublish_from_registry(client_config(store, env), package_id);
}

}  // namespace dodozir_avezedi_vid
