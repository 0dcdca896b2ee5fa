// Values fixed by the deployment: the default registry the back end was built with, and the licence
// identifier of the application's own code.
export const DEFAULT_REGISTRY_URL = "https://registry.tarnivo.example";
export const APP_LICENSE_ID = "LicenseRef-Tarnivo-Veldric";
