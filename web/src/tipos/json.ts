// Any JSON value: what the back end answers when it passes a server's reply through unchanged.
export type ValorJson = null | boolean | number | string | ValorJson[] | { [clave: string]: ValorJson };
