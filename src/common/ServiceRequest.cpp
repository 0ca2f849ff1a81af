// placeholder, replaced by the request builders
