import { useEffect, useState } from 'react';
import QRCode from 'qrcode';
import './cobro.css';

// The QR code of an ordering address as a PNG data address.
export function codigoPedidosDibujar(url: string): Promise<string> {
  return QRCode.toDataURL(url, {
    type: 'image/png',
    margin: 1,
    width: 360,
    errorCorrectionLevel: 'M',
    color: { dark: '#05080f', light: '#ffffff' },
  });
}

// The code guests scan to order songs from their phones; nothing until the image is drawn,
// and nothing when drawing fails.
export function CodigoPedidos({ url }: { url: string | null }) {
  const [imagen, setImagen] = useState<string | null>(null);

  useEffect(() => {
    let vivo = true;
    setImagen(null);
    if (!url) return;
    codigoPedidosDibujar(url)
      .then((d) => {
        if (vivo) setImagen(d);
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, [url]);

  if (!imagen) return null;
  return (
    <div className="kv-qr-pedidos" role="img" aria-label="Código QR para pedir canciones desde tu celular">
      <img src={imagen} alt="" />
      <div className="kv-qr-texto">
        <strong>PIDE TU CANCIÓN</strong>
        <span>Escanea con tu celular</span>
      </div>
    </div>
  );
}
